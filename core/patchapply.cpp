/*
 * Decodes a whole patch into a temporary spool, then hands the result to one image save.
 * Apply_Format_Patch picks the reader from the patch's first bytes and runs it against the
 * unmodified image with SpooledChanges as its sink. Change fills the spool and its index,
 * Read_Target shows the reader the target built so far, and once the reader has succeeded,
 * Save_Runs pulls the changes back through Runs.
 */
#include "patchapply.h"

#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace vt {

namespace {

constexpr std::uint64_t kJoinGap = 4096; // changes closer than this (bytes) are spooled as one

// The changes in an unnamed temporary file, with an index in memory. Changes less than kJoinGap
// apart are joined with the image's bytes between them (which the target holds too), so the
// index has at most one entry per kJoinGap bytes of image.
class SpooledChanges final : public ChangeSink {
  public:
    // A constructor cannot return a failure, so ready() reports it; call that at once, while errno
    // is still the one memfd_create left. `image` is kept by reference and must outlive the sink.
    explicit SpooledChanges(const ByteSource& image)
        : image_(image), fd_(::memfd_create("vt-patch-changes", MFD_CLOEXEC)) {}
    Status ready() const {
        return fd_.get() >= 0
                   ? Status::Ok()
                   : System_Failure("Impossibile creare il file temporaneo della patch", errno);
    }

    Status Change(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        if (!entries_.empty()) {
            Entry& last = entries_.back();
            const std::uint64_t end = last.offset + last.length;
            if (offset < end)
                return Status::Fail("Cambiamenti fuori ordine");
            if (offset - end <= kJoinGap) {
                // No change was given for these bytes, so the image's own are the target's. With
                // an entry of 10 bytes at 100 and a change of 4 at 150, end is 110: 40 gap bytes
                // are spooled, then the 4, and the entry grows to 54.
                Bytes gap(std::size_t(offset - end));
                if (Status read = image_.read(end, gap.data(), gap.size()); !read)
                    return read;
                if (Status put = Put(gap); !put)
                    return put;
                if (Status put = Put(bytes); !put)
                    return put;
                last.length += gap.size() + bytes.size();
                return Status::Ok();
            }
        }
        // spoolAt is taken before Put moves spooled_ on. Joins extend only the last entry, whose
        // bytes end where the spool ends, so an entry stays contiguous there.
        entries_.push_back({offset, bytes.size(), spooled_});
        return Put(bytes);
    }

    Status Read_Target(std::uint64_t offset, std::uint8_t* into, std::size_t count) override {
        // Image first, changes over it: the other order would put old bytes back over decoded
        // ones.
        if (Status read = image_.read(offset, into, count); !read)
            return read;
        return Overlay(offset, offset + count,
                       [&](std::uint64_t from, std::uint64_t to, std::uint64_t spoolAt) {
                           return Read_Spool(spoolAt, into + (from - offset),
                                             std::size_t(to - from));
                       });
    }

    // The changes inside [begin, end), cut at its edges.
    Result<std::vector<ByteRun>> Runs(std::uint64_t begin, std::uint64_t end) {
        std::vector<ByteRun> runs;
        const Status read =
            Overlay(begin, end, [&](std::uint64_t from, std::uint64_t to, std::uint64_t spoolAt) {
                ByteRun run{ImagePos(from + 1), Bytes(std::size_t(to - from))};
                const Status got = Read_Spool(spoolAt, run.bytes.data(), run.bytes.size());
                runs.push_back(std::move(run));
                return got;
            });
        if (!read)
            return read;
        return runs;
    }

  private:
    struct Entry {
        std::uint64_t offset = 0, length = 0, spoolAt = 0;
    };

    // Calls `each(from, to, spoolAt)` for every stretch of an entry inside [begin, end).
    template <typename Each> Status Overlay(std::uint64_t begin, std::uint64_t end, Each each) {
        // The search needs entry ends in ascending order, which Change keeps by refusing an offset
        // before the last end.
        auto e = std::partition_point(entries_.begin(), entries_.end(), [begin](const Entry& x) {
            return x.offset + x.length <= begin;
        });
        for (; e != entries_.end() && e->offset < end; ++e) {
            const std::uint64_t from = std::max(begin, e->offset);
            const std::uint64_t to = std::min(end, e->offset + e->length);
            // An entry of 100 bytes at 1000, spooled at 500 and asked for [1040, 1060), gives
            // spool position 540.
            if (Status done = each(from, to, e->spoolAt + (from - e->offset)); !done)
                return done;
        }
        return Status::Ok();
    }

    Status Put(std::span<const std::uint8_t> bytes) {
        if (bytes.empty())
            return Status::Ok();
        // Write_All gets no offset, so the descriptor is first set to the counted end. A write
        // that fails midway is not counted, and the next Put starts over it.
        if (::lseek(fd_.get(), off_t(spooled_), SEEK_SET) < 0)
            return System_Failure("Impossibile scrivere il file temporaneo della patch", errno);
        if (Status written = Write_All(fd_.get(), bytes.data(), bytes.size()); !written)
            return written;
        spooled_ += bytes.size();
        return Status::Ok();
    }

    Status Read_Spool(std::uint64_t at, std::uint8_t* into, std::size_t count) const {
        const std::int64_t got = Read_At(fd_.get(), into, count, at);
        if (got < 0 || std::size_t(got) != count)
            return System_Failure("Impossibile leggere il file temporaneo della patch", errno);
        return Status::Ok();
    }

    const ByteSource& image_;
    Fd fd_;
    std::uint64_t spooled_ = 0;
    std::vector<Entry> entries_;
};

} // namespace

FormatApplied Apply_Format_Patch(Image& image, const ByteSource& patch,
                                 const FormatApplyOptions& options,
                                 const BeforeWrite& beforeWrite) {
    FormatApplied applied;
    const auto shown = Format_Of_Source(patch);
    if (!shown) {
        applied.status = Nothing_Written(shown.status());
        return applied;
    }
    applied.format = *shown;
    if (!applied.format || !applied.format->read) {
        applied.status = Nothing_Written(Status::Fail(
            applied.format ? "Le patch PPF si applicano con il loro lettore"
                           : "Non è una patch: il file non comincia come una patch PPF, xdelta, "
                             "BPS o IPS"));
        return applied;
    }
    // `changes` refers to `source`, and `source` to `image`, so both locals must last until
    // Save_Runs returns.
    const ByteSource source = Image_Source(image);
    SpooledChanges changes(source);
    if (Status ready = changes.ready(); !ready) {
        applied.status = Nothing_Written(ready);
        return applied;
    }
    const PatchReport report = applied.format->read(patch, source, changes, {options.force});
    // Copied before the status is tested, so the caller gets otherImage along with the failure.
    applied.otherImage = report.otherImage;
    applied.unchecked = report.unchecked;
    applied.names = report.names;
    if (!report.status) {
        applied.status = Nothing_Written(report.status);
        return applied;
    }
    // Set early so that beforeWrite can show it, and put back to 0 when the callback or the save
    // fails. It is the reader's count, without the gap bytes that joining adds.
    applied.changed = report.changed;
    if (beforeWrite)
        if (Status go = beforeWrite(applied); !go) {
            applied.status = Nothing_Written(go);
            applied.changed = 0;
            return applied;
        }
    SaveOptions save;
    save.journal = options.journal;
    save.keep = options.keep;
    save.raw = true; // a patch of a CD image carries its own check bytes
    // Runs reads the spool and not the image, so what the save has already written cannot alter
    // runs asked for later.
    const RunSource runs = [&changes](std::uint64_t begin, std::uint64_t end) {
        return changes.Runs(begin, end);
    };
    if (Status saved = Save_Runs(image, runs, SaveInfo{"Patch " + options.name, 0, -1}, save);
        !saved) {
        applied.status = saved;
        applied.changed = 0;
        return applied;
    }
    return applied;
}

} // namespace vt
