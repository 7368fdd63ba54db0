// Checking and applying patches, image window by image window: the patch file is walked again
// for each batch of windows, so neither the patch nor its runs are ever held whole.

#include "ppf.h"

#include "alignedbuffer.h"
#include "fileio.h"
#include "ppfcodec.h"
#include "sector.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vt {

using namespace ppf;

namespace {

// Check steps through the image by this much, and the run source in Apply builds this much at a
// time. Eight save windows asked for in ascending order can thus share one batch, and so one walk
// of the patch.
constexpr std::uint64_t kBatchBytes = kSaveWindowBytes * 8; // image bytes built per patch walk
// A whole number of sectors, so that a chunk starting on a sector boundary never cuts a sector in
// two.
constexpr std::size_t kCompareBytes = kSectorSize * 1024;   // image bytes read at once to compare

Status Out_Of_Memory() {
    return Status::Fail("Memoria insufficiente per applicare la patch");
}

// Where records overlap, the direction decides whose bytes count. If the image held 1, record A
// put 2 there and a later record B put 3, Forward gives 3, while Backward takes A's undo byte, 1,
// and ignores B's.
enum class Overlay {
    Forward,  // the new bytes, later records winning
    Backward, // the undo data, earlier records winning: what the image held before
};

// The image's bytes over [begin, end) with a patch's bytes written over them.
class Batch {
  public:
    // The stretch of the last build, as 0-based file offsets with `end` exclusive; `at` counts
    // from `begin`.
    std::uint64_t begin = 0, end = 0;
    // True only after a build that went through to its end; the run source in Apply reads it
    // before using the batch again.
    bool built = false;

    // With `mismatch`, a forward build also finds the first byte where the image does not hold
    // what the patch's undo data says it replaces.
    Status Build(const Image& image, const PatchFile& patch, std::uint64_t from, std::uint64_t to,
                 Overlay overlay, std::optional<std::uint64_t>* mismatch = nullptr) {
        // Cleared first, so that a read or a walk that fails midway leaves no half-overlaid batch
        // that could be taken for a finished one.
        built = false;
        begin = from;
        end = to;
        const auto count = std::size_t(to - from);
        // The buffer only grows: a shorter last window uses the front of the one already there.
        if (bytes_.size() < count)
            bytes_ = AlignedBuffer(count);
        if (Status read = image.Read_Block(from, bytes_.data(), count); !read)
            return read;
        // A plain forward build needs no record of which bytes were written, since a later copy
        // simply covers an earlier one. Backward and the mismatch search both have to know whether
        // a byte is reached for the first time.
        const bool marks = overlay == Overlay::Backward || mismatch;
        // One bit per byte of the window, rounded up to whole words: 100 bytes take (100 + 63) /
        // 64 = 2 words. Assigning also clears the marks of the previous build.
        if (marks)
            covered_.assign((count + 63) / 64, 0);
        std::uint8_t* const bytes = bytes_.data();
        const Status walked = patch.For_Each([&](const RecordView& r) {
            // Cuts the record to the window. A record at 1000 with 50 bytes and a window from 1020
            // gives first 1020, last 1050, so 20 bytes are skipped and 30 go to the window's
            // start. The rest belongs to the window before.
            const std::uint64_t first = std::max(r.offset, from);
            const std::uint64_t last = std::min(r.offset + r.data.size(), to);
            if (first >= last)
                return Status::Ok();
            const std::size_t skip = std::size_t(first - r.offset);
            const auto at = std::size_t(first - from), n = std::size_t(last - first);
            if (!marks) {
                std::memcpy(bytes + at, r.data.data() + skip, n);
                return Status::Ok();
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t b = at + i;
                std::uint64_t& word = covered_[b / 64];
                // Byte 70 of the window is bit 6 of word 1.
                const std::uint64_t bit = std::uint64_t(1) << (b % 64);
                const bool fresh = !(word & bit);
                word |= bit;
                // Relies on `undo` being as long as `data`; Check refuses to take back a patch
                // whose header has no undo data before it gets here.
                if (overlay == Overlay::Backward) {
                    if (fresh)
                        bytes[b] = r.undo[skip + i];
                    continue;
                }
                // Only a byte not yet written by a record still shows what the image holds; after
                // that it is the patch's own, and comparing it would prove nothing. The one kept
                // is the first met in record order, not necessarily the lowest offset.
                if (fresh && !mismatch->has_value() && r.undo[skip + i] != bytes[b])
                    *mismatch = from + b;
                bytes[b] = r.data[skip + i];
            }
            return Status::Ok();
        });
        if (!walked)
            return walked;
        built = true;
        return Status::Ok();
    }
    // `offset` is a file offset and has to lie in the stretch last built.
    const std::uint8_t* at(std::uint64_t offset) const { return bytes_.data() + (offset - begin); }

  private:
    AlignedBuffer bytes_;
    std::vector<std::uint64_t> covered_;
};

// Calls `visit` for every piece of [begin, end) where the batch differs from the image: a whole
// sector, or the bytes past the last whole sector, with the image's bytes and the batch's.
Status
For_Changed(const Image& image, const Batch& batch, std::uint64_t begin, std::uint64_t end,
            std::uint64_t size, AlignedBuffer& chunk,
            const std::function<Status(std::uint64_t offset, std::span<const std::uint8_t> now,
                                       std::span<const std::uint8_t> after)>& visit) {
    // The image size rounded down to whole sectors: for ten sectors and 100 bytes this is the end
    // of the tenth, and the 100 bytes form one piece of their own.
    const std::uint64_t sectors = size / kSectorSize * kSectorSize;
    // Pieces are cut from `begin` onwards, so they line up with the image's sectors only if
    // `begin` is a sector boundary. The whole stretch must also lie inside the batch.
    for (std::uint64_t at = begin; at < end;) {
        const auto n = std::size_t(std::min<std::uint64_t>(kCompareBytes, end - at));
        if (Status read = image.Read_Block(at, chunk.data(), n); !read)
            return read;
        for (std::size_t i = 0; i < n;) {
            const std::uint64_t offset = at + i;
            const std::size_t piece =
                offset < sectors ? std::min<std::size_t>(kSectorSize, n - i) : n - i;
            const std::span<const std::uint8_t> now(chunk.data() + i, piece);
            const std::span<const std::uint8_t> after(batch.at(offset), piece);
            // A failure from `visit` ends the walk at once and is handed back, which Check also
            // uses to stop at the first difference.
            if (std::memcmp(now.data(), after.data(), piece) != 0)
                if (Status s = visit(offset, now, after); !s)
                    return s;
            i += piece;
        }
        at += n;
    }
    return Status::Ok();
}

bool Whole_Sector(std::uint64_t offset, std::size_t length) {
    return length == kSectorSize && offset % kSectorSize == 0;
}

// Both flags are needed: a sector that was not checked counts as not valid here, so it can never
// be listed as damaged.
bool Valid(std::span<const std::uint8_t> sector) {
    const SectorCheck check = Check_Sector(ConstSectorBytes(sector.data(), kSectorSize));
    return check.checked && check.valid;
}

// A check's outcome, with what applying needs again.
struct Checked {
    PatchPlan plan;
    std::uint64_t size = 0;
    // Lets windows and sectors that no record reaches be skipped without walking the patch again.
    std::vector<bool> touched; // sectors (the last one may be partial) some record reaches into
};

// Marks the failures that mean the patch belongs to another image, as opposed to a failed read or
// a record out of range.
PatchPlan Other_Image(std::string why) {
    PatchPlan plan;
    plan.status = Status::Fail(std::move(why));
    plan.otherImage = true;
    return plan;
}

// Goes from cheap to costly: the image size, whether undo is possible, every record's range, the
// size and block check, and last the window-by-window comparison. Later steps count on the ranges
// having been checked.
Checked Check(const Image& image, const PatchFile& patch, bool undo, bool force) {
    Checked c;
    // Moves `c` out, so its result has to be returned directly and `c` not used afterwards.
    const auto fail = [&c](Status status) {
        c.plan.status = std::move(status);
        return std::move(c);
    };
    const Patch& header = patch.header();
    const std::int64_t signedSize = image.size();
    if (signedSize < 0)
        return fail(Status::Fail("Impossibile conoscere la dimensione dell'immagine"));
    const auto size = c.size = std::uint64_t(signedSize);
    if (undo && !(header.version == 3 && header.hasUndo))
        return fail(Status::Fail(header.version == 3
                                     ? "La patch non contiene i dati per annullarla"
                                     : "Le patch PPF " + N(std::uint64_t(header.version)) +
                                           ".0 non contengono i dati per annullarle"));
    // One entry more than the whole sectors, for the bytes past the last of them; it stays false
    // when the size is an exact multiple.
    c.touched.assign(std::size_t(size / kSectorSize + 1), false);
    if (Status inside = patch.For_Each([&](const RecordView& r) {
            // The offset is compared first so that `size - r.offset` cannot wrap, and the sum of
            // offset and length is never formed, as it could overflow for a huge offset.
            if (r.offset > size || r.data.size() > size - r.offset)
                return Status::Fail("Il record " + N(r.number) + " (posizioni " +
                                    Span_Text(r.offset, r.data.size()) +
                                    ") esce dall'immagine di " + N(size) + " byte");
            // The last sector is that of the record's last byte, hence the - 1: a record that
            // fills sector 0 exactly does not mark sector 1.
            for (std::uint64_t t = r.offset / kSectorSize;
                 t <= (r.offset + r.data.size() - 1) / kSectorSize; ++t)
                c.touched[std::size_t(t)] = true;
            return Status::Ok();
        });
        !inside)
        return fail(inside);

    // When taking a patch back the image should already hold the new bytes, so what describes the
    // original cannot be asked of it; the loop below compares it with the patch's new bytes
    // instead.
    if (!undo && !force) {
        if (header.originalSize && *header.originalSize != size) {
            c.plan =
                Other_Image("L'immagine ha " + N(size) + " byte, la patch è per un'immagine di " +
                            N(*header.originalSize) + " byte");
            return c;
        }
        if (header.blockCheck) {
            const std::uint64_t at = header.blockCheckOffset();
            // ImagePos counts from 1, the block's offset from 0. A read that fails is reported as
            // such, while one that comes back short means the image ends before the block does,
            // and so is another image.
            const ReadResult read = image.Read_Bytes(ImagePos(at + 1), kPpfBlockCheckBytes);
            if (!read.status)
                return fail(read.status);
            if (read.got != kPpfBlockCheckBytes || read.bytes != *header.blockCheck) {
                c.plan = Other_Image("I " + N(kPpfBlockCheckBytes) +
                                     " byte di controllo della patch (posizioni " +
                                     Span_Text(at, kPpfBlockCheckBytes) +
                                     ") non corrispondono: la patch è per un'altra immagine");
                return c;
            }
        }
    }

    Batch batch;
    AlignedBuffer chunk(std::size_t(std::min<std::uint64_t>(kCompareBytes, size)));
    const bool checkUndoData = !undo && !force && header.hasUndo;
    for (std::uint64_t begin = 0; begin < size; begin += kBatchBytes) {
        const std::uint64_t end = std::min(size, begin + kBatchBytes);
        // The second bound is exclusive, hence the + 1 after the sector of the window's last byte.
        // A window without records would come out equal to the image anyway.
        if (std::none_of(c.touched.begin() + std::ptrdiff_t(begin / kSectorSize),
                         c.touched.begin() + std::ptrdiff_t((end - 1) / kSectorSize + 1),
                         [](bool t) { return t; }))
            continue;
        // Overlaying the new bytes on an image that already has them changes nothing, so any
        // difference shows that the patch is not in it. The batch is then built a second time,
        // backward, for the damage check.
        if (undo && !force) {
            if (Status built = batch.Build(image, patch, begin, end, Overlay::Forward); !built)
                return fail(built);
            std::optional<std::uint64_t> differs;
            // The failure returned by the visitor only stops the walk at the first difference;
            // `differs` being set tells it from a real read failure.
            if (Status compared =
                    For_Changed(image, batch, begin, end, size, chunk,
                                [&](std::uint64_t offset, auto now, auto after) {
                                    const auto i = std::size_t(
                                        std::mismatch(now.begin(), now.end(), after.begin()).first -
                                        now.begin());
                                    // The position shown to the user counts from 1: a piece at
                                    // offset 4000 that first differs at index 5 gives 4006.
                                    differs = offset + i + 1;
                                    return Status::Fail("");
                                });
                !compared && !differs)
                return fail(compared);
            if (differs) {
                c.plan = Other_Image("Alla posizione " + N(*differs) +
                                     " l'immagine non contiene i byte della patch: non è "
                                     "l'immagine a cui la patch è stata applicata");
                return c;
            }
        }
        std::optional<std::uint64_t> mismatch;
        if (Status built =
                batch.Build(image, patch, begin, end, undo ? Overlay::Backward : Overlay::Forward,
                            checkUndoData ? &mismatch : nullptr);
            !built)
            return fail(built);
        // Unlike `differs`, this one is a 0-based offset, so the message adds 1.
        if (mismatch) {
            c.plan = Other_Image("Alla posizione " + N(*mismatch + 1) +
                                 " l'immagine non contiene i byte che la patch sostituisce: la "
                                 "patch è per un'altra immagine");
            return c;
        }
        if (Status found =
                For_Changed(image, batch, begin, end, size, chunk,
                            [&](std::uint64_t offset, auto now, auto after) {
                                // A sector that was not valid before is not held against the
                                // patch. Windows and pieces go upwards, so the list is ascending,
                                // which the binary search in Apply depends on.
                                if (Whole_Sector(offset, now.size()) && Valid(now) && !Valid(after))
                                    c.plan.damaged.push_back(offset / kSectorSize);
                                return Status::Ok();
                            });
            !found)
            return fail(found);
    }
    return c;
}

} // namespace

PatchPlan Check_Patch(const Image& image, const PatchFile& patch, bool undo, bool force) {
    try {
        return Check(image, patch, undo, force).plan;
    } catch (const std::bad_alloc&) {
        PatchPlan plan;
        plan.status = Out_Of_Memory();
        return plan;
    }
}

namespace {

AppliedPatch Apply(Image& image, const PatchFile& patch, const ApplyPatchOptions& options,
                   bool& saving) {
    AppliedPatch applied;
    Checked checked = Check(image, patch, options.undo, options.force);
    applied.otherImage = checked.plan.otherImage;
    if (!checked.plan.status) {
        applied.status = Nothing_Written(checked.plan.status);
        return applied;
    }
    // Taking a patch back restores bytes the image held: they go back as they were.
    const DamagedSectors damaged = options.undo ? DamagedSectors::AsIs : options.damagedSectors;
    // Refers into `checked`, which outlives the save and the read-back.
    const std::vector<std::uint64_t>& foreseen = checked.plan.damaged;
    if (!foreseen.empty() && damaged == DamagedSectors::Refuse) {
        applied.wouldDamage = true;
        applied.damaged = foreseen;
        std::string list;
        for (const std::uint64_t s : foreseen)
            list += (list.empty() ? "" : ", ") + N(s);
        applied.status = Nothing_Written(
            Status::Fail("la patch lascerebbe danneggiati (EDC/ECC) i settori ora validi " + list));
        return applied;
    }

    const std::uint64_t size = checked.size;
    const Overlay overlay = options.undo ? Overlay::Backward : Overlay::Forward;
    Batch batch;
    // Every sector the patch touches, whatever the image holds by now: a source gives the same
    // runs however often it is asked, and a stretch that holds its bytes already is left out.
    const RunSource source = [&](std::uint64_t begin,
                                 std::uint64_t end) -> Result<std::vector<ByteRun>> {
        std::vector<ByteRun> runs;
        // A request may run past the end of the image; it is cut there, and one that starts beyond
        // it gets no runs.
        end = std::min(end, size);
        if (begin >= end)
            return runs;
        const std::uint64_t first = begin / kSectorSize, last = (end - 1) / kSectorSize;
        if (std::none_of(checked.touched.begin() + std::ptrdiff_t(first),
                         checked.touched.begin() + std::ptrdiff_t(last + 1),
                         [](bool t) { return t; }))
            return runs;
        try {
            // The new batch starts at the request rather than at a fixed grid, and the requests
            // that follow inside it are served without another walk. It covers kBatchBytes at
            // most, so no single request may be longer.
            if (!batch.built || begin < batch.begin || end > batch.end)
                if (Status built = batch.Build(image, patch, begin,
                                               std::min(size, begin + kBatchBytes), overlay);
                    !built)
                    return built;
            for (std::uint64_t t = first; t <= last; ++t) {
                if (!checked.touched[std::size_t(t)])
                    continue;
                // The first and last sectors are cut to the request, so `n` may be less than a
                // sector.
                const std::uint64_t offset = std::max(begin, t * kSectorSize);
                const auto n = std::size_t(std::min(end, (t + 1) * kSectorSize) - offset);
                // Run positions count from 1: a run at position 101 with 50 bytes ends at offset
                // 150, so a sector starting at 150 is appended to it, and one after a gap opens a
                // new run.
                if (runs.empty() ||
                    std::uint64_t(runs.back().position - 1) + runs.back().bytes.size() != offset)
                    runs.push_back({ImagePos(offset + 1), {}});
                Bytes& into = runs.back().bytes;
                into.insert(into.end(), batch.at(offset), batch.at(offset) + n);
                // Decided by the list made before the save, not by what the image holds now, so
                // asking again mid-save treats the sector the same way. The check bytes are
                // computed over the sector just appended, the last kSectorSize bytes of the run.
                if (damaged == DamagedSectors::Recompute && Whole_Sector(offset, n) &&
                    std::binary_search(foreseen.begin(), foreseen.end(), t))
                    Recompute_Check_Bytes(
                        SectorBytes(into.data() + into.size() - kSectorSize, kSectorSize));
            }
        } catch (const std::bad_alloc&) {
            // Handed back as a failed result, so that running out of memory here does not throw
            // through Save_Runs.
            return Out_Of_Memory();
        }
        return runs;
    };

    SaveOptions save;
    save.journal = options.journal;
    save.keep = options.keep;
    save.raw = true;
    const std::string what = (options.undo ? "Annulla patch " : "Patch ") + options.name;
    // An exception that leaves Save_Runs finds this still true, which is how Apply_Patch knows
    // that the save had begun.
    saving = true;
    const Status saved = Save_Runs(image, source, SaveInfo{what, 0, -1}, save);
    saving = false;
    if (!saved) {
        applied.status = saved;
        return applied;
    }
    // Read back: what is on disk now is what the user is told.
    for (const std::uint64_t s : foreseen) {
        // Only the foreseen sectors are looked at again. One that cannot be read goes into neither
        // list.
        const ReadResult now = image.Read_Bytes(ImagePos(s * kSectorSize + 1), kSectorSize);
        if (now.status && !Valid(now.bytes))
            applied.damaged.push_back(s);
        else if (now.status && damaged == DamagedSectors::Recompute)
            applied.repaired.push_back(s);
    }
    return applied;
}

} // namespace

AppliedPatch Apply_Patch(Image& image, const PatchFile& patch, const ApplyPatchOptions& options) {
    // Declared outside the try block so that the handler can still read what Apply last set.
    bool saving = false;
    try {
        return Apply(image, patch, options, saving);
    } catch (const std::bad_alloc&) {
        // Past the start of the save, its journal record takes back what was written.
        AppliedPatch applied;
        applied.status = saving ? Out_Of_Memory() : Nothing_Written(Out_Of_Memory());
        return applied;
    }
}

} // namespace vt
