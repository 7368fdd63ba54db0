// Making patches: from two images, and from the journal of one.

#include "ppf.h"

#include "alignedbuffer.h"
#include "fileio.h"
#include "journal.h"
#include "journalplace.h"
#include "patchmake.h"
#include "ppfcodec.h"
#include "sector.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include <unistd.h>

namespace vt {

using namespace ppf;

namespace {

constexpr std::size_t kCompareBlock = 4 << 20; // bytes per read while comparing
constexpr std::size_t kOutFlush = 1 << 20;     // bytes of patch kept before writing

} // namespace

namespace {

// Records of one run as the comparison finds it, written out as the buffer fills.
class RecordSink {
  public:
    RecordSink(int fd, bool undo, MadePatch& made) : fd_(fd), undo_(undo), made_(made) {}

    Status Differs(std::uint64_t offset, std::uint8_t oldByte, std::uint8_t newByte) {
        if (length_ == kPpfMaxRecord || (length_ > 0 && offset != start_ + length_))
            if (Status s = End(); !s)
                return s;
        if (length_ == 0)
            start_ = offset;
        data_[length_] = newByte;
        undo_bytes_[length_] = oldByte;
        ++length_;
        ++made_.bytes;
        return Status::Ok();
    }
    Status End() {
        if (length_ > 0) {
            Put_Record(out_, start_, std::span(data_.data(), length_),
                       std::span(undo_bytes_.data(), length_), undo_);
            ++made_.records;
            length_ = 0;
        }
        return out_.size() >= kOutFlush ? Flush() : Status::Ok();
    }
    Status Flush() {
        Status s = Write_All(fd_, out_.data(), out_.size());
        tail_.insert(tail_.end(), out_.begin(), out_.end());
        if (tail_.size() > kDizEnd.size() + kDizLengthBytes3)
            tail_.erase(tail_.begin(),
                        tail_.end() - std::ptrdiff_t(kDizEnd.size() + kDizLengthBytes3));
        out_.clear();
        return s;
    }
    // Ends the patch; see Ends_Like_Diz_Trailer.
    Status Finish() {
        if (Status s = End(); !s)
            return s;
        if (Status s = Flush(); !s)
            return s;
        if (Ends_Like_Diz_Trailer(tail_))
            Put_Diz(out_, "");
        return Flush();
    }
    Bytes& out() { return out_; }

  private:
    int fd_;
    bool undo_;
    MadePatch& made_;
    Bytes out_;
    Bytes tail_; // the last bytes written
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
    std::array<std::uint8_t, kPpfMaxRecord> data_{};
    std::array<std::uint8_t, kPpfMaxRecord> undo_bytes_{};
};

} // namespace

namespace {

MadePatch Make_Patch_File(const std::string& original, const std::string& modified,
                          const std::string& out, const MakePatchOptions& options) {
    MadePatch made;
    const auto open = [&](const std::string& path) {
        InputFile in = Open_Input(path);
        if (in.fault == InputFile::Fault::CannotOpen)
            made.status = System_Failure("Impossibile aprire " + Quoted(path), in.error);
        else if (in.fault != InputFile::Fault::None)
            made.status = Status::Fail(Quoted(path) + " non è un file");
        return in;
    };
    const InputFile a = open(original);
    if (a.fault != InputFile::Fault::None)
        return made;
    const InputFile b = open(modified);
    if (b.fault != InputFile::Fault::None)
        return made;
    const Fd &fa = a.fd, &fb = b.fd;
    PatchOutput checked = Check_Patch_Output(original, a.size, modified, b.size, out);
    if (!checked.status) {
        made.status = checked.status;
        made.sizesDiffer = checked.sizesDiffer;
        return made;
    }
    const std::vector<KeptFile>& kept = checked.kept;
    const std::uint64_t size = a.size;

    std::optional<Bytes> block;
    if (size >= kPpfBinBlockOffset + kPpfBlockCheckBytes) {
        block = Bytes(kPpfBlockCheckBytes);
        if (::pread(fa.get(), block->data(), kPpfBlockCheckBytes, off_t(kPpfBinBlockOffset)) !=
            ssize_t(kPpfBlockCheckBytes)) {
            made.status = System_Failure("Impossibile leggere " + Quoted(original), errno);
            return made;
        }
    }

    made.status = Write_File_Safely(out, Existing::Replace, kept, [&](int fd) -> Status {
        RecordSink sink(fd, options.undo, made);
        sink.out() = Ppf3_Header(options.description, PpfImageType::Bin, block, options.undo);
        AlignedBuffer oldBuffer(kCompareBlock), newBuffer(kCompareBlock);
        std::uint8_t* const oldBlock = oldBuffer.data();
        std::uint8_t* const newBlock = newBuffer.data();
        for (std::uint64_t at = 0; at < size;) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(kCompareBlock, size - at));
            const std::int64_t ga = Read_At(fa.get(), oldBlock, want, at);
            if (ga < 0)
                return System_Failure("Lettura non riuscita di " + Quoted(original), errno);
            const std::int64_t gb = Read_At(fb.get(), newBlock, want, at);
            if (gb < 0)
                return System_Failure("Lettura non riuscita di " + Quoted(modified), errno);
            if (std::size_t(ga) != want || std::size_t(gb) != want)
                return Status::Fail("Un'immagine si è accorciata durante la lettura");
            constexpr std::size_t kPage = 4096; // bytes skipped at once while both agree
            constexpr std::size_t kStride = 64; // ... near a difference
            for (std::size_t i = 0; i < want;) {
                if (i % kPage == 0 && i + kPage <= want &&
                    std::memcmp(oldBlock + i, newBlock + i, kPage) == 0) {
                    if (Status s = sink.End(); !s)
                        return s;
                    i += kPage;
                    continue;
                }
                if (i + kStride <= want && std::memcmp(oldBlock + i, newBlock + i, kStride) == 0) {
                    if (Status s = sink.End(); !s)
                        return s;
                    i += kStride;
                    continue;
                }
                const std::size_t stop = std::min(want, i + kStride);
                for (; i < stop; ++i) {
                    Status s = oldBlock[i] == newBlock[i]
                                   ? sink.End()
                                   : sink.Differs(at + i, oldBlock[i], newBlock[i]);
                    if (!s)
                        return s;
                }
            }
            at += want;
        }
        return sink.Finish();
    });
    return made;
}

} // namespace

MadePatch Make_Patch(const std::string& original, const std::string& modified,
                     const std::string& out, const MakePatchOptions& options) {
    try {
        return Make_Patch_File(original, modified, out, options);
    } catch (const std::bad_alloc&) {
        MadePatch made;
        made.status = Status::Fail("Memoria insufficiente per creare la patch: nessuna patch "
                                   "scritta");
        return made;
    }
}

namespace {

constexpr std::size_t kJournalWindow = kSectorSize * 1024; // bytes, whole sectors, read at once

// Whether sector `now` differs from what it held before the first save (`before`) only in the
// bytes its check bytes are computed into: a repair, not an edit.
bool Only_Repaired(ConstSectorBytes before, ConstSectorBytes now) {
    if (std::equal(before.begin(), before.end(), now.begin()))
        return false;
    const SectorCheck check = Check_Sector(before);
    if (check.kind == SectorKind::NoSync)
        return false;
    const std::size_t checkBegin = Sector_Layout(check.kind).checkBegin;
    return std::equal(before.begin(), before.begin() + std::ptrdiff_t(checkBegin), now.begin());
}

// The records of the changed bytes, given one by one in increasing order: a record goes on while
// the bytes follow each other in one stretch of the original, up to the longest a record can be.
class RecordCut {
  public:
    explicit RecordCut(Patch& patch) : patch_(patch) {}
    void Add(std::uint64_t offset, std::size_t stretch, std::uint8_t now, std::uint8_t old) {
        if (patch_.records.empty() || stretch != stretch_ || offset != last_ + 1 ||
            patch_.records.back().data.size() == kPpfMaxRecord)
            patch_.records.push_back({offset, {}, {}});
        patch_.records.back().data.push_back(now);
        patch_.records.back().undo.push_back(old);
        stretch_ = stretch;
        last_ = offset;
    }

  private:
    Patch& patch_;
    std::size_t stretch_ = 0;
    std::uint64_t last_ = 0;
};

} // namespace

Result<Patch> Patch_From_Journal(const Image& image, bool withRepairs,
                                 std::vector<std::uint64_t>* repairsLeftOut) {
    auto index = Original_Image(image);
    if (!index)
        return index.status();
    const OriginalImage& original = *index;
    const auto& stretches = original.stretches();
    const std::int64_t size = image.size();
    if (size < 0)
        return Status::Fail("Impossibile conoscere la dimensione dell'immagine");
    for (const OriginalImage::Stretch& st : stretches)
        if (st.offset + st.length > std::uint64_t(size))
            return Status::Fail("L'immagine è più corta di quando è stata salvata: la posizione " +
                                N(st.offset + st.length) + " non c'è più");
    const std::uint64_t whole = std::uint64_t(size) / kSectorSize;
    Patch patch;
    patch.hasUndo = true;
    RecordCut cut(patch);
    std::vector<std::uint64_t> repairs;
    // Window by window (whole sectors) over the stretches only: the image as it is and as it was.
    std::vector<bool> repaired;
    std::uint64_t at = 0;
    for (std::size_t k = 0; k < stretches.size();) {
        if (stretches[k].offset + stretches[k].length <= at) {
            ++k;
            continue;
        }
        const std::uint64_t begin = std::max(at, stretches[k].offset / kSectorSize * kSectorSize);
        const std::uint64_t end =
            std::min<std::uint64_t>(std::uint64_t(size), begin + kJournalWindow);
        const std::size_t n = std::size_t(end - begin);
        const ReadResult now = image.Read_Bytes(ImagePos(begin + 1), n);
        if (!now.status)
            return now.status;
        Bytes before = now.bytes;
        if (Status read = original.Overlay(begin, before.data(), n); !read)
            return read;
        const std::uint64_t firstSector = begin / kSectorSize;
        repaired.assign(n / kSectorSize + 1, false);
        if (!withRepairs)
            for (std::uint64_t s = firstSector; s < whole && (s + 1) * kSectorSize <= end; ++s) {
                const std::size_t from = std::size_t(s * kSectorSize - begin);
                if (Only_Repaired(ConstSectorBytes(before.data() + from, kSectorSize),
                                  ConstSectorBytes(now.bytes.data() + from, kSectorSize))) {
                    repaired[s - firstSector] = true;
                    repairs.push_back(s);
                }
            }
        for (std::size_t j = k; j < stretches.size() && stretches[j].offset < end; ++j) {
            const OriginalImage::Stretch& st = stretches[j];
            for (std::uint64_t p = std::max(begin, st.offset);
                 p < std::min(end, st.offset + st.length); ++p) {
                const std::size_t i = std::size_t(p - begin);
                if (before[i] != now.bytes[i] && !repaired[p / kSectorSize - firstSector])
                    cut.Add(p, j, now.bytes[i], before[i]);
            }
        }
        at = end;
    }
    if (repairsLeftOut)
        *repairsLeftOut = std::move(repairs);
    if (std::uint64_t(size) >= kPpfBinBlockOffset + kPpfBlockCheckBytes) {
        ReadResult block = image.Read_Bytes(ImagePos(kPpfBinBlockOffset + 1), kPpfBlockCheckBytes);
        if (!block.status)
            return block.status;
        if (Status read =
                original.Overlay(kPpfBinBlockOffset, block.bytes.data(), block.bytes.size());
            !read)
            return read;
        patch.blockCheck = std::move(block.bytes);
    }
    return patch;
}

namespace {

// The journal's patch in another format: from the image with the records' old bytes over it to
// the image as it is.
Status Write_Journal_Patch_As(const Image& image, const Patch& patch, PatchFormat format, int fd) {
    std::vector<const PatchRecord*> records;
    for (const PatchRecord& r : patch.records)
        records.push_back(&r);
    std::stable_sort(
        records.begin(), records.end(),
        [](const PatchRecord* a, const PatchRecord* b) { return a->offset < b->offset; });
    const ByteSource now = Image_Source(image);
    const ByteSource before{
        now.size, [&](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
            if (Status read = now.read(offset, into, count); !read)
                return read;
            const std::uint64_t end = offset + count;
            // Records are at most 255 bytes long, so none that ends past `offset` starts before
            // this.
            auto r =
                std::partition_point(records.begin(), records.end(), [&](const PatchRecord* x) {
                    return x->offset + kPpfMaxRecord <= offset;
                });
            for (; r != records.end() && (*r)->offset < end; ++r) {
                const PatchRecord& x = **r;
                for (std::size_t i = 0; i < x.undo.size(); ++i)
                    if (x.offset + i >= offset && x.offset + i < end)
                        into[x.offset + i - offset] = x.undo[i];
            }
            return Status::Ok();
        }};
    for (const PatchFormatInfo& f : Patch_Formats())
        if (f.format == format && f.write)
            return Write_Patch_To(f, before, now, fd);
    return Status::Fail("Formato della patch non scrivibile");
}

} // namespace

ExportedPatch Export_Patch(const Image& image, const ExportPatchOptions& options,
                           const std::function<std::string()>& pickTarget) {
    ExportedPatch exported;
    const auto failed = [&](ExportRefusal refusal, Status status) {
        exported.refusal = refusal;
        exported.status = std::move(status);
        return std::move(exported);
    };
    try {
        auto made = Patch_From_Journal(image, options.withRepairs, &exported.repairsLeftOut);
        if (!made)
            return failed(ExportRefusal::Failed,
                          Status::Fail("Esportazione della patch non riuscita: " + made.error()));
        Patch patch = std::move(made).value();
        exported.empty = patch.records.empty();
        if (exported.empty && !options.writeEmpty)
            return failed(ExportRefusal::Empty,
                          Status::Fail("Il registro non ha modifiche da esportare"));
        exported.path = pickTarget();
        if (exported.path.empty())
            return exported;
        patch.description = options.description;
        if (!options.undo) {
            patch.hasUndo = false;
            for (PatchRecord& r : patch.records)
                r.undo.clear();
        }
        const std::vector<KeptFile> kept = Image_Files(image.path());
        if (const OutputTarget target = Check_Output(exported.path, kept); !target.status) {
            if (target.kept)
                return failed(target.kept == &kept.front() ? ExportRefusal::ReplacesImage
                                                           : ExportRefusal::ReplacesJournal,
                              Status::Fail("La patch " + Quoted(exported.path) +
                                           (target.kept == &kept.front()
                                                ? " sostituirebbe l'immagine"
                                                : " sostituirebbe il registro dei salvataggi") +
                                           ": nessuna patch scritta"));
            return failed(target.notAFile ? ExportRefusal::NotAFile : ExportRefusal::Failed,
                          target.status);
        }
        if (!options.format)
            return failed(
                ExportRefusal::UnknownFormat,
                Status::Fail("Formato della patch sconosciuto per " + Quoted(exported.path)));
        if (*options.format != PatchFormat::Ppf) {
            if (Status written = Write_File_Safely(exported.path, options.existing, kept,
                                                   [&](int fd) {
                                                       return Write_Journal_Patch_As(
                                                           image, patch, *options.format, fd);
                                                   });
                !written)
                return failed(ExportRefusal::Failed, Nothing_Written(written));
        } else {
            const Bytes bytes = Encode_Ppf3(patch);
            if (Status written = Write_File_Safely(
                    exported.path, options.existing, kept,
                    [&](int fd) { return Write_All(fd, bytes.data(), bytes.size()); });
                !written)
                return failed(ExportRefusal::Failed, written);
        }
        exported.records = patch.records.size();
        for (const PatchRecord& r : patch.records)
            exported.bytes += r.data.size();
    } catch (const std::bad_alloc&) {
        return failed(ExportRefusal::Failed,
                      Status::Fail("Memoria insufficiente per esportare la patch: nessuna patch "
                                   "scritta"));
    }
    return exported;
}

} // namespace vt
