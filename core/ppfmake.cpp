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

struct Stretch {
    std::uint64_t offset;
    Bytes now, old;
};

// Whether the whole sector `s` differs from what it held before the first save only in the bytes
// its check bytes are computed into: a repair, not an edit.
Result<bool> Only_Repaired(const Image& image, const std::map<std::uint64_t, Bytes>& original,
                           std::uint64_t s) {
    const std::uint64_t start = s * kSectorSize, end = start + kSectorSize;
    ReadResult now = image.Read_Bytes(ImagePos(start + 1), kSectorSize);
    if (!now.status)
        return now.status;
    Bytes before = now.bytes;
    auto it = original.upper_bound(start);
    if (it != original.begin())
        --it;
    for (; it != original.end() && it->first < end; ++it) {
        const std::uint64_t from = std::max(start, it->first);
        const std::uint64_t to = std::min(end, it->first + it->second.size());
        for (std::uint64_t p = from; p < to; ++p)
            before[p - start] = it->second[p - it->first];
    }
    const SectorCheck check = Check_Sector(ConstSectorBytes(before.data(), kSectorSize));
    if (check.kind == SectorKind::NoSync)
        return false;
    const std::size_t checkBegin = Sector_Layout(check.kind).checkBegin;
    return before != now.bytes &&
           std::equal(before.begin(), before.begin() + std::ptrdiff_t(checkBegin),
                      now.bytes.begin());
}

} // namespace

Result<Patch> Patch_From_Journal(const Image& image, bool withRepairs,
                                 std::vector<std::uint64_t>* repairsLeftOut) {
    auto original = Original_Bytes(image);
    if (!original)
        return original.status();
    const std::int64_t size = image.size();
    if (size < 0)
        return Status::Fail("Impossibile conoscere la dimensione dell'immagine");
    const std::uint64_t whole = std::uint64_t(size) / kSectorSize;
    std::vector<Stretch> stretches;
    for (const auto& [offset, old] : *original) {
        if (offset + old.size() > std::uint64_t(size))
            return Status::Fail("L'immagine è più corta di quando è stata salvata: la posizione " +
                                N(offset + old.size()) + " non c'è più");
        const ReadResult now = image.Read_Bytes(ImagePos(offset + 1), old.size());
        if (!now.status)
            return now.status;
        for (std::size_t i = 0; i < old.size();) {
            if (old[i] == now.bytes[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < old.size() && old[j] != now.bytes[j])
                ++j;
            stretches.push_back(
                {offset + i,
                 Bytes(now.bytes.begin() + std::ptrdiff_t(i),
                       now.bytes.begin() + std::ptrdiff_t(j)),
                 Bytes(old.begin() + std::ptrdiff_t(i), old.begin() + std::ptrdiff_t(j))});
            i = j;
        }
    }
    std::set<std::uint64_t> repairs;
    if (!withRepairs)
        for (const Stretch& st : stretches)
            for (std::uint64_t s = st.offset / kSectorSize;
                 s <= (st.offset + st.now.size() - 1) / kSectorSize && s < whole; ++s) {
                if (repairs.count(s))
                    continue;
                auto only = Only_Repaired(image, *original, s);
                if (!only)
                    return only.status();
                if (*only)
                    repairs.insert(s);
            }
    Patch patch;
    patch.hasUndo = true;
    for (const Stretch& st : stretches)
        for (std::size_t i = 0; i < st.now.size();) {
            // The stretch without the sectors only a repair changed.
            const std::uint64_t s = (st.offset + i) / kSectorSize;
            const std::size_t sectorEnd = std::size_t((s + 1) * kSectorSize - st.offset);
            std::size_t j = i;
            while (j < st.now.size() && !repairs.count((st.offset + j) / kSectorSize))
                j = std::min(
                    st.now.size(),
                    std::size_t(((st.offset + j) / kSectorSize + 1) * kSectorSize - st.offset));
            if (j > i)
                Add_Records(patch, st.offset + i, std::span(st.now).subspan(i, j - i),
                            std::span(st.old).subspan(i, j - i));
            else
                j = std::min(st.now.size(), sectorEnd);
            i = j;
        }
    if (repairsLeftOut)
        repairsLeftOut->assign(repairs.begin(), repairs.end());
    if (std::uint64_t(size) >= kPpfBinBlockOffset + kPpfBlockCheckBytes) {
        ReadResult block = image.Read_Bytes(ImagePos(kPpfBinBlockOffset + 1), kPpfBlockCheckBytes);
        if (!block.status)
            return block.status;
        const std::uint64_t first = kPpfBinBlockOffset, end = first + kPpfBlockCheckBytes;
        for (const auto& [offset, old] : *original)
            for (std::uint64_t p = std::max(first, offset); p < std::min(end, offset + old.size());
                 ++p)
                block.bytes[p - first] = old[p - offset];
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
