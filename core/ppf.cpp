#include "ppf.h"

#include "alignedbuffer.h"
#include "byteorder.h"
#include "fileio.h"
#include "ppfcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <unistd.h>

namespace vt {

namespace ppf {

std::string N(std::uint64_t n) {
    return std::to_string(n);
}

} // namespace ppf

using namespace ppf;

namespace {

constexpr std::size_t kMagicBytes = 5;    // "PPF10", "PPF20", "PPF30"
constexpr std::size_t kVersionAt = 5;     // encoding method byte
constexpr std::size_t kDescriptionAt = 6; // bytes into the header
constexpr std::size_t kCommonHeader = 56; // magic, version, description
constexpr std::size_t kHeader3 = 60;      // 3.0: type, block check, undo, dummy
constexpr std::size_t kSizeAt = 56;       // 2.0: original size, 4 bytes
constexpr std::size_t kBlockAt = 60;      // 2.0 and 3.0: the block check
constexpr std::size_t kTypeAt = 56;       // 3.0 image type
constexpr std::size_t kBlockFlagAt = 57;  // 3.0 block check on/off
constexpr std::size_t kUndoFlagAt = 58;   // 3.0 undo data on/off
constexpr int kOffsetBytes12 = 4;         // record offset width of 1.0 and 2.0
constexpr int kOffsetBytes3 = 8;          // ... and of 3.0
constexpr std::size_t kHeadBytes = kBlockAt + kPpfBlockCheckBytes; // the most a header holds
constexpr std::size_t kMaxRecordBytes = kOffsetBytes3 + 1 + 2 * kPpfMaxRecord;
constexpr std::size_t kReadChunk = 1 << 20; // bytes of patch read at once while walking

bool Has_Text(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return at <= bytes.size() && bytes.size() - at >= text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

std::string Text_Of(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Description_Of(std::span<const std::uint8_t> field) {
    std::string text = Text_Of(field);
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

Status Truncated(const std::string& what) {
    return Status::Fail("Patch troncata: " + what);
}

Status Malformed(const std::string& what) {
    return Status::Fail("Patch non valida: " + what);
}

// Small reads anywhere in the patch: `count` bytes at `offset` into `into`.
using ReadPart = std::function<Status(std::uint64_t offset, std::size_t count, std::uint8_t* into)>;

// The header (records left empty) and where the records lie.
struct Layout {
    Patch header;
    std::uint64_t recordsAt = 0, recordsEnd = 0;
};

// Where the records end: before a FILE_ID.DIZ, which the length field at the very end finds.
Status Find_Records_End(const ReadPart& read, std::uint64_t size, int lengthBytes, Layout& layout) {
    const std::uint64_t tail = kDizEnd.size() + std::size_t(lengthBytes);
    layout.recordsEnd = size;
    if (size < layout.recordsAt + tail)
        return Status::Ok();
    Bytes end(tail);
    if (Status s = read(size - tail, end.size(), end.data()); !s)
        return s;
    if (!Has_Text(end, 0, kDizEnd))
        return Status::Ok();
    const std::uint64_t length = Load_Le(end.data() + kDizEnd.size(), lengthBytes);
    const std::uint64_t room = size - layout.recordsAt - tail;
    Bytes begin(kDizBegin.size());
    if (room >= kDizBegin.size() && length <= room - kDizBegin.size())
        if (Status s = read(size - tail - length - kDizBegin.size(), begin.size(), begin.data());
            !s)
            return s;
    if (room < kDizBegin.size() || length > room - kDizBegin.size() ||
        !Has_Text(begin, 0, kDizBegin))
        return Malformed("la lunghezza del FILE_ID.DIZ (" + N(length) +
                         " byte) non corrisponde al testo tra @BEGIN_FILE_ID.DIZ e "
                         "@END_FILE_ID.DIZ");
    if (length > kPpfMaxDizBytes)
        return Malformed("il FILE_ID.DIZ è di " + N(length) + " byte, più dei " +
                         N(kPpfMaxDizBytes) + " che si leggono");
    const std::uint64_t textAt = size - tail - length;
    Bytes text(length);
    if (Status s = read(textAt, text.size(), text.data()); !s)
        return s;
    layout.header.fileIdDiz = Text_Of(text);
    layout.recordsEnd = textAt - kDizBegin.size();
    return Status::Ok();
}

Result<Layout> Read_Layout(const ReadPart& read, std::uint64_t size) {
    Bytes head(std::size_t(std::min<std::uint64_t>(size, kHeadBytes)));
    if (Status s = read(0, head.size(), head.data()); !s)
        return s;
    const std::span<const std::uint8_t> bytes(head);
    if (bytes.size() < kMagicBytes || !Has_Text(bytes, 0, "PPF"))
        return Status::Fail("Non è una patch PPF: il file non comincia con \"PPF\"");
    Layout layout;
    Patch& patch = layout.header;
    const std::string magic = Text_Of(bytes.first(kMagicBytes));
    if (magic == "PPF10")
        patch.version = 1;
    else if (magic == "PPF20")
        patch.version = 2;
    else if (magic == "PPF30")
        patch.version = 3;
    else
        return Status::Fail("Versione di patch non gestita: \"" +
                            Text_Of(bytes.first(kMagicBytes)) +
                            "\" (si leggono PPF10, PPF20 e PPF30)");
    if (size < kCommonHeader)
        return Truncated("l'intestazione di " + N(kCommonHeader) + " byte ne ha solo " + N(size));
    if (bytes[kVersionAt] != patch.version - 1)
        return Malformed("il byte di versione vale " + N(bytes[kVersionAt]) + " invece di " +
                         N(std::uint64_t(patch.version - 1)) + " per " + magic);
    patch.description = Description_Of(bytes.subspan(kDescriptionAt, kPpfDescriptionBytes));

    std::size_t at = kCommonHeader;
    bool blockCheck = false;
    if (patch.version == 2) {
        if (size < kBlockAt)
            return Truncated("la dimensione dell'immagine originale (byte 56-59) manca");
        patch.originalSize = std::uint32_t(Load_Le(bytes.data() + kSizeAt, 4));
        blockCheck = true;
        at = kBlockAt;
    } else if (patch.version == 3) {
        if (size < kHeader3)
            return Truncated("l'intestazione PPF 3.0 di " + N(kHeader3) + " byte ne ha solo " +
                             N(size));
        for (const std::size_t flag : {kTypeAt, kBlockFlagAt, kUndoFlagAt})
            if (bytes[flag] > 1)
                return Malformed("il byte " + N(flag) + " dell'intestazione vale " +
                                 N(bytes[flag]) + " invece di 0 o 1");
        patch.imageType = bytes[kTypeAt] ? PpfImageType::Gi : PpfImageType::Bin;
        blockCheck = bytes[kBlockFlagAt] != 0;
        patch.hasUndo = bytes[kUndoFlagAt] != 0;
        at = kHeader3;
    }
    if (blockCheck) {
        if (size < at + kPpfBlockCheckBytes)
            return Truncated("il blocco di controllo di " + N(kPpfBlockCheckBytes) +
                             " byte è incompleto");
        patch.blockCheck = Bytes(bytes.begin() + std::ptrdiff_t(at),
                                 bytes.begin() + std::ptrdiff_t(at + kPpfBlockCheckBytes));
        at += kPpfBlockCheckBytes;
    }
    layout.recordsAt = at;
    layout.recordsEnd = size;
    if (patch.version > 1)
        if (Status s = Find_Records_End(
                read, size, patch.version == 2 ? kDizLengthBytes2 : kDizLengthBytes3, layout);
            !s)
            return s;
    return layout;
}

// The records' bytes in order, from memory or read from a file a chunk at a time into a
// page-aligned buffer.
class RecordStream {
  public:
    RecordStream(std::span<const std::uint8_t> bytes, std::uint64_t begin, std::uint64_t end)
        : memory_(bytes), at_(begin), end_(end) {}
    RecordStream(int fd, std::uint64_t begin, std::uint64_t end)
        : fd_(fd),
          buffer_(kPageBytes + std::size_t(std::min<std::uint64_t>(kReadChunk, end - begin))),
          at_(begin), end_(end), fileAt_(begin) {}

    std::uint64_t at() const { return at_; }
    std::uint64_t left() const { return end_ - at_; }
    // The next `n` (≤ kMaxRecordBytes) bytes; nullptr when fewer are left or a read failed.
    const std::uint8_t* Peek(std::size_t n) {
        if (n > left())
            return nullptr;
        if (fd_ < 0)
            return memory_.data() + at_;
        if (avail_ < n && !Refill())
            return nullptr;
        return next_;
    }
    void Skip(std::size_t n) {
        at_ += n;
        if (fd_ >= 0) {
            next_ += n;
            avail_ -= n;
        }
    }
    const Status& status() const { return status_; }

  private:
    // The bytes not yet walked move just before the page where the next chunk is read.
    bool Refill() {
        std::uint8_t* const chunk = buffer_.data() + kPageBytes;
        if (avail_ > 0)
            std::memmove(chunk - avail_, next_, avail_);
        next_ = chunk - avail_;
        const auto want =
            std::size_t(std::min<std::uint64_t>(buffer_.size() - kPageBytes, end_ - fileAt_));
        const std::int64_t got = Read_At(fd_, chunk, want, fileAt_);
        if (got < 0) {
            status_ = System_Failure("Lettura della patch non riuscita", errno);
            return false;
        }
        if (std::size_t(got) != want) {
            status_ = Status::Fail("La patch si è accorciata durante la lettura");
            return false;
        }
        fileAt_ += want;
        avail_ += want;
        return true;
    }

    std::span<const std::uint8_t> memory_;
    int fd_ = -1;
    AlignedBuffer buffer_;
    std::uint64_t at_ = 0, end_ = 0, fileAt_ = 0;
    const std::uint8_t* next_ = nullptr;
    std::size_t avail_ = 0;
    Status status_;
};

// Walks the records between the header and the FILE_ID.DIZ, checking each.
Status Walk_Records(RecordStream& stream, const Patch& header,
                    const std::function<Status(const RecordView&)>& visit) {
    const int width = header.version == 3 ? kOffsetBytes3 : kOffsetBytes12;
    const std::size_t copies = header.hasUndo ? 2 : 1;
    std::uint8_t repeated[kPpfMaxRecord];
    for (std::uint64_t n = 1; stream.left() > 0; ++n) {
        const std::uint64_t start = stream.at();
        const auto where = [&] {
            return "il record " + N(n) + " (byte " + N(start) + " del file)";
        };
        const auto cut = [&](const std::string& what) {
            return stream.status() ? Truncated(where() + what) : stream.status();
        };
        if (header.version > 1 && stream.left() >= kDizBegin.size())
            if (const std::uint8_t* p = stream.Peek(kDizBegin.size());
                p && std::memcmp(p, kDizBegin.data(), kDizBegin.size()) == 0)
                return Malformed("il FILE_ID.DIZ di " + where() +
                                 " non finisce con @END_FILE_ID.DIZ e la sua lunghezza");
        const std::uint8_t* p = stream.Peek(std::size_t(width) + 1);
        if (!p)
            return cut(" è incompleto");
        RecordView record;
        record.number = n;
        record.offset = Load_Le(p, width);
        const std::size_t length = p[width];
        stream.Skip(std::size_t(width) + 1);
        if (header.version == 1 && length == 0) {
            // 1.0's run form: one byte and how many times it repeats.
            p = stream.Peek(2);
            if (!p)
                return cut(" è incompleto");
            if (p[1] == 0)
                return Malformed(where() + " ripete un byte zero volte");
            std::memset(repeated, p[0], p[1]);
            record.data = std::span<const std::uint8_t>(repeated, p[1]);
            stream.Skip(2);
        } else {
            p = stream.Peek(length * copies);
            if (!p && length > 0)
                return cut(" finisce oltre la fine dei dati");
            record.data = std::span(p, length);
            if (header.hasUndo)
                record.undo = std::span(p + length, length);
            stream.Skip(length * copies);
        }
        if (record.offset > std::numeric_limits<std::uint64_t>::max() - record.data.size())
            return Malformed(where() + " ha una posizione fuori da ogni immagine");
        if (!record.data.empty())
            if (Status s = visit(record); !s)
                return s;
    }
    return Status::Ok();
}

} // namespace

PatchFile::PatchFile(Patch patch) : header_(std::move(patch)) {
    held_ = std::make_shared<const Patch>(header_);
    header_.records.clear();
    records_ = held_->records.size();
}

Status PatchFile::For_Each(const std::function<Status(const RecordView&)>& visit) const {
    if (held_) {
        for (std::size_t i = 0; i < held_->records.size(); ++i) {
            const PatchRecord& r = held_->records[i];
            if (r.data.empty())
                continue;
            RecordView view{i + 1, r.offset, r.data, {}};
            if (header_.hasUndo && r.undo.size() == r.data.size())
                view.undo = r.undo;
            if (Status s = visit(view); !s)
                return s;
        }
        return Status::Ok();
    }
    RecordStream stream(fd_->get(), recordsAt_, recordsEnd_);
    return Walk_Records(stream, header_, visit);
}

Result<Patch> Parse_Ppf(std::span<const std::uint8_t> bytes) {
    const ReadPart read = [bytes](std::uint64_t offset, std::size_t count, std::uint8_t* into) {
        if (count > 0)
            std::memcpy(into, bytes.data() + offset, count);
        return Status::Ok();
    };
    auto layout = Read_Layout(read, bytes.size());
    if (!layout)
        return layout.status();
    Patch patch = std::move(layout).value().header;
    RecordStream stream(bytes, layout->recordsAt, layout->recordsEnd);
    const Status walked = Walk_Records(stream, patch, [&](const RecordView& r) {
        PatchRecord record{r.offset, Bytes(r.data.begin(), r.data.end()),
                           Bytes(r.undo.begin(), r.undo.end())};
        patch.records.push_back(std::move(record));
        return Status::Ok();
    });
    if (!walked)
        return walked;
    return patch;
}

OpenedPatch Open_Patch(const std::string& path) {
    OpenedPatch opened;
    const auto unreadable = [&](const std::string& why) {
        opened.status = Status::Fail(why);
        opened.detail = why;
        opened.unreadable = true;
        return std::move(opened);
    };
    InputFile in = Open_Input(path);
    if (in.fault == InputFile::Fault::CannotOpen)
        return unreadable(
            System_Failure("Impossibile aprire la patch " + Quoted(path), in.error).error);
    if (in.fault == InputFile::Fault::CannotStat)
        return unreadable(
            System_Failure("Impossibile leggere la patch " + Quoted(path), in.error).error);
    if (in.fault == InputFile::Fault::NotAFile) {
        opened.status = Status::Fail(Quoted(path) + " non è un file");
        opened.detail = "Non è un file.";
        return opened;
    }
    const auto fd = std::make_shared<Fd>(std::move(in.fd));
    if (in.size > kPpfMaxFileBytes) {
        opened.detail = "Il file è troppo grande: " + N(in.size) + " byte, al massimo " +
                        N(kPpfMaxFileBytes) + ".";
        opened.status = Status::Fail(Quoted(path) + " è troppo grande (più di " +
                                     N(kPpfMaxFileBytes) + " byte)");
        return opened;
    }
    bool readFailed = false;
    const ReadPart read = [&](std::uint64_t offset, std::size_t count, std::uint8_t* into) {
        const std::int64_t got = Read_At(fd->get(), into, count, offset);
        if (got < 0) {
            readFailed = true;
            return System_Failure("Impossibile leggere la patch " + Quoted(path), errno);
        }
        if (std::size_t(got) != count)
            return Status::Fail("La patch si è accorciata durante la lettura");
        return Status::Ok();
    };
    try {
        auto layout = Read_Layout(read, in.size);
        if (!layout) {
            if (readFailed)
                return unreadable(layout.error());
            opened.detail = layout.error();
            opened.status = Status::Fail(Quoted(path) + ": " + layout.error());
            return opened;
        }
        PatchFile patch;
        patch.header_ = std::move(layout).value().header;
        patch.fd_ = fd;
        patch.recordsAt_ = layout->recordsAt;
        patch.recordsEnd_ = layout->recordsEnd;
        std::uint64_t count = 0;
        RecordStream stream(fd->get(), patch.recordsAt_, patch.recordsEnd_);
        const Status walked = Walk_Records(stream, patch.header_, [&count](const RecordView&) {
            ++count;
            return Status::Ok();
        });
        if (!walked) {
            if (!stream.status())
                return unreadable(stream.status().error);
            opened.detail = walked.error;
            opened.status = Status::Fail(Quoted(path) + ": " + walked.error);
            return opened;
        }
        patch.records_ = count;
        opened.patch = std::move(patch);
    } catch (const std::bad_alloc&) {
        opened.detail = "Memoria insufficiente per leggere la patch";
        opened.status = Status::Fail(opened.detail + " " + Quoted(path));
    }
    return opened;
}

Result<Patch> Read_Ppf(const std::string& path) {
    const auto bytes = Read_Small_File(path, std::size_t(kPpfMaxFileBytes), "la patch");
    if (!bytes)
        return bytes.status();
    auto parsed = Parse_Ppf(*bytes);
    if (!parsed)
        return Status::Fail(Quoted(path) + ": " + parsed.error());
    return parsed;
}

void Add_Records(Patch& patch, std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::span<const std::uint8_t> undo) {
    for (std::size_t i = 0; i < data.size(); i += kPpfMaxRecord) {
        const std::size_t n = std::min(kPpfMaxRecord, data.size() - i);
        PatchRecord r;
        r.offset = offset + i;
        r.data.assign(data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + n));
        if (!undo.empty())
            r.undo.assign(undo.begin() + std::ptrdiff_t(i), undo.begin() + std::ptrdiff_t(i + n));
        patch.records.push_back(std::move(r));
    }
}

namespace {

// The 50-byte description field: cut where a UTF-8 character would be split, blank padded.
void Put_Description(Bytes& out, std::string_view text) {
    std::size_t n = std::min(text.size(), kPpfDescriptionBytes);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
    out.insert(out.end(), kPpfDescriptionBytes - n, ' ');
}

} // namespace

namespace ppf {

Bytes Ppf3_Header(std::string_view description, PpfImageType type,
                  const std::optional<Bytes>& block, bool undo) {
    Bytes out{'P', 'P', 'F', '3', '0', 2};
    Put_Description(out, description);
    out.push_back(std::uint8_t(type));
    out.push_back(block ? 1 : 0);
    out.push_back(undo ? 1 : 0);
    out.push_back(0);
    if (block) {
        Bytes fitted = *block;
        fitted.resize(kPpfBlockCheckBytes, 0);
        out.insert(out.end(), fitted.begin(), fitted.end());
    }
    return out;
}

void Put_Record(Bytes& out, std::uint64_t offset, std::span<const std::uint8_t> data,
                std::span<const std::uint8_t> undo, bool withUndo) {
    Append_Le(out, offset, kOffsetBytes3);
    out.push_back(std::uint8_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (withUndo) {
        out.insert(out.end(), undo.begin(), undo.end());
        out.insert(out.end(), data.size() - std::min(data.size(), undo.size()), 0);
    }
}

bool Ends_Like_Diz_Trailer(std::span<const std::uint8_t> tail) {
    const std::size_t n = kDizEnd.size() + kDizLengthBytes3;
    return tail.size() >= n && Has_Text(tail, tail.size() - n, kDizEnd);
}

void Put_Diz(Bytes& out, std::string_view text) {
    out.insert(out.end(), kDizBegin.begin(), kDizBegin.end());
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), kDizEnd.begin(), kDizEnd.end());
    Append_Le(out, text.size(), kDizLengthBytes3);
}

} // namespace ppf

Bytes Encode_Ppf3(const Patch& patch) {
    Bytes out = Ppf3_Header(patch.description, patch.imageType, patch.blockCheck, patch.hasUndo);
    for (const PatchRecord& r : patch.records)
        for (std::size_t i = 0; i < r.data.size(); i += kPpfMaxRecord) {
            const std::size_t n = std::min(kPpfMaxRecord, r.data.size() - i);
            const std::span<const std::uint8_t> undo =
                i < r.undo.size() ? std::span(r.undo).subspan(i, std::min(n, r.undo.size() - i))
                                  : std::span<const std::uint8_t>();
            Put_Record(out, r.offset + i, std::span(r.data).subspan(i, n), undo, patch.hasUndo);
        }
    if (patch.fileIdDiz)
        Put_Diz(out, std::string_view(*patch.fileIdDiz)
                         .substr(0, std::numeric_limits<std::uint16_t>::max()));
    else if (Ends_Like_Diz_Trailer(out))
        Put_Diz(out, "");
    return out;
}

} // namespace vt
