#include "transaction.h"

#include "alignedbuffer.h"
#include "faults.h"
#include "fileio.h"
#include "journalfile.h"
#include "sector.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <optional>

namespace vt {

namespace {

using Emit = std::function<Status(std::uint64_t offset, std::span<const std::uint8_t> oldBytes,
                                  std::span<const std::uint8_t> newBytes)>;

Status Outside(const ByteRun& run) {
    return Status::Fail("Posizione " + std::to_string(run.position) + " fuori dall'immagine");
}

// Plans one window [begin, end) of the image, whose runs lie inside it: each touched whole sector
// with the runs' bytes (and, unless raw, new check bytes), neighbours joined into one stretch;
// past the last whole sector, the runs merged, later bytes winning, so stretches never overlap.
// Stretches go to `emit` in increasing order.
class Planner {
  public:
    Planner(const Image& image, std::uint64_t size, bool raw)
        : image_(image), size_(size), sectorBytes_(size / kSectorSize * kSectorSize), raw_(raw),
          old_(kSaveWindowBytes), new_(kSaveWindowBytes) {}

    Status Window(std::uint64_t begin, std::uint64_t end, const std::vector<ByteRun>& runs,
                  const Emit& emit) {
        end = std::min(end, size_);
        // Which sectors the runs touch, and the bytes past the whole sectors.
        std::uint64_t lo = end, hi = begin;
        for (const ByteRun& run : runs) {
            if (run.bytes.empty())
                continue;
            if (run.position < 1)
                return Outside(run);
            const std::uint64_t first = std::uint64_t(run.position - 1);
            if (!image_.May_Write(first, run.bytes.size()))
                return Status::Fail("La posizione " + std::to_string(run.position) +
                                    " è fuori dalla traccia dati");
            if (first < begin || first > end || run.bytes.size() > end - first)
                return first >= size_ || run.bytes.size() > size_ - first
                           ? Outside(run)
                           : Status::Fail("Dati da salvare fuori dalla finestra attesa");
            lo = std::min(lo, first);
            hi = std::max(hi, first + run.bytes.size());
        }
        if (lo >= hi)
            return Status::Ok();
        const std::uint64_t sLo = lo / kSectorSize * kSectorSize;
        const std::uint64_t sHi =
            std::min(hi, sectorBytes_) <= sLo
                ? sLo
                : (std::min(hi, sectorBytes_) + kSectorSize - 1) / kSectorSize * kSectorSize;
        const std::uint64_t readHi = std::max(sHi, hi); // the bytes past the whole sectors too
        const std::size_t count = std::size_t(readHi - sLo);
        if (Status read = journal::Read_Image(image_, sLo, old_.data(), count); !read)
            return read;
        std::memcpy(new_.data(), old_.data(), count);
        const std::size_t sectors = std::size_t((sHi - sLo) / kSectorSize);
        std::vector<std::uint8_t> touched(sectors, 0);
        std::vector<std::uint8_t> formatReached(sectors, 0);
        std::vector<SectorCheck> before(sectors);
        std::vector<std::uint8_t> loose(std::size_t(readHi - std::max(sHi, sLo)), 0);
        for (const ByteRun& run : runs)
            for_each_sector(run, sLo, sHi,
                            [&](std::size_t s, std::uint64_t, std::uint64_t) { touched[s] = 1; });
        for (std::size_t s = 0; s < sectors; ++s)
            if (touched[s])
                before[s] =
                    Check_Sector(ConstSectorBytes(old_.data() + s * kSectorSize, kSectorSize));
        for (const ByteRun& run : runs) {
            if (run.bytes.empty())
                continue;
            const std::uint64_t first = std::uint64_t(run.position - 1);
            std::memcpy(new_.data() + (first - sLo), run.bytes.data(), run.bytes.size());
            for_each_sector(
                run, sLo, sHi, [&](std::size_t s, std::uint64_t from, std::uint64_t to) {
                    const SectorLayout layout = Sector_Layout(before[s].kind);
                    if (from < layout.userBegin || to > layout.userEnd)
                        formatReached[s] = 1; // the run reaches into the sector format: as named
                });
            for (std::uint64_t at = std::max(first, sHi); at < first + run.bytes.size(); ++at)
                loose[std::size_t(at - sHi)] = 1;
        }
        // Whole sectors, neighbours joined; a sector the save leaves as it is breaks a stretch.
        std::size_t s = 0;
        while (s < sectors) {
            std::uint8_t* bytes = new_.data() + s * kSectorSize;
            if (touched[s] && !raw_ && before[s].checked && before[s].valid && !formatReached[s])
                Recompute_Check_Bytes(SectorBytes(bytes, kSectorSize));
            if (!touched[s] ||
                std::memcmp(bytes, old_.data() + s * kSectorSize, kSectorSize) == 0) {
                ++s;
                continue;
            }
            std::size_t t = s + 1;
            for (; t < sectors && touched[t]; ++t) {
                std::uint8_t* next = new_.data() + t * kSectorSize;
                if (!raw_ && before[t].checked && before[t].valid && !formatReached[t])
                    Recompute_Check_Bytes(SectorBytes(next, kSectorSize));
                if (std::memcmp(next, old_.data() + t * kSectorSize, kSectorSize) == 0)
                    break;
            }
            const std::size_t from = s * kSectorSize, n = (t - s) * kSectorSize;
            if (Status added = emit(sLo + from, std::span(old_.data() + from, n),
                                    std::span(new_.data() + from, n));
                !added)
                return added;
            s = t;
        }
        // Past the whole sectors: each stretch of bytes some run gave, when it changes anything.
        for (std::size_t i = 0; i < loose.size();) {
            if (!loose[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < loose.size() && loose[j])
                ++j;
            const std::size_t from = std::size_t(sHi - sLo) + i, n = j - i;
            if (std::memcmp(old_.data() + from, new_.data() + from, n) != 0)
                if (Status added = emit(sLo + from, std::span(old_.data() + from, n),
                                        std::span(new_.data() + from, n));
                    !added)
                    return added;
            i = j;
        }
        return Status::Ok();
    }

  private:
    template <typename F>
    static void for_each_sector(const ByteRun& run, std::uint64_t sLo, std::uint64_t sHi, F f) {
        if (run.bytes.empty())
            return;
        const std::uint64_t first = std::uint64_t(run.position - 1);
        const std::uint64_t end = std::min(first + run.bytes.size(), sHi);
        for (std::uint64_t at = first; at < end;) {
            const std::uint64_t start = at / kSectorSize * kSectorSize;
            const std::uint64_t stop = std::min(end, start + kSectorSize);
            f(std::size_t((start - sLo) / kSectorSize), at - start, stop - start);
            at = stop;
        }
    }

    const Image& image_;
    std::uint64_t size_;
    std::uint64_t sectorBytes_;
    bool raw_;
    AlignedBuffer old_, new_;
};

std::string Extent_Text(const journal::Record& record) {
    if (record.ranges.empty())
        return "";
    const auto& first = record.ranges.front();
    const auto& last = record.ranges.back();
    return journal::Stretch_Text(first.offset, last.offset + last.length - first.offset);
}

// After a failed save: the old bytes go back (a failed write may have written part), and the
// record with them. Says what the image now holds.
Status Failed_Save(Image& image, journal::File& file, const journal::Record& record,
                   const Status& failure, bool journaled) {
    const std::vector<journal::Step> steps{{&record, true}};
    if (!journal::Write_Steps(image, file, steps, true))
        return Status::Fail(failure.error + "; le " + Extent_Text(record) +
                            (journaled ? " saranno riportate com'erano alla prossima apertura"
                                       : " potrebbero non essere più com'erano"));
    // The image holds the old bytes: a record left behind only rewrites them at the next open.
    (void)file.Truncate(record.start);
    return Status::Fail(failure.error + ": l'immagine è rimasta com'era prima del salvataggio");
}

std::size_t Fold_Slack(std::size_t keep) {
    return keep / 10 + 1; // folding rewrites the journal: not at every save
}

Status Save(Image& image, const RunSource& source, const SaveInfo& info, const SaveOptions& options,
            bool setAside) {
    if (!image.writable())
        return Nothing_Written(Status::Fail(Quoted(image.path()) + " è aperta in sola lettura"));
    // Readers beside the editor wait for the save; taken once, the save after a set-aside is
    // the same save.
    std::optional<SaveHold> held;
    if (setAside) {
        auto hold = image.Hold_For_Save();
        if (!hold)
            return Nothing_Written(hold.status());
        held.emplace(std::move(hold).value());
    }
    const std::int64_t imageSize = image.size();
    if (imageSize < 0)
        return Nothing_Written(Status::Fail("Impossibile conoscere la dimensione dell'immagine"));
    const auto size = std::uint64_t(imageSize);

    journal::File file;
    journal::Tail tail;
    if (options.journal) {
        auto opened = journal::Open_For_Change(image);
        if (!opened)
            return Nothing_Written(opened.status());
        file = std::move(opened).value();
        auto read = journal::Read_Tail(file);
        if (!read)
            return Nothing_Written(read.status());
        if (Status dropped = file.Drop_Torn(); !dropped)
            return Nothing_Written(dropped);
        if (journal::Unfinished(file, *read)) {
            auto resolved = journal::Resolve(image, file, *read);
            if (!resolved)
                return Nothing_Written(resolved.status());
            if (!resolved->resolved)
                return Nothing_Written(Status::Fail(resolved->told));
            read = journal::Read_Tail(file); // what Resolve left
            if (!read)
                return Nothing_Written(read.status());
        }
        auto matches = journal::Matches(image, file, *read);
        if (!matches)
            return Nothing_Written(matches.status());
        if (!*matches) {
            // Not this image's history (any more): a new journal starts here.
            if (!setAside)
                return Nothing_Written(Status::Fail("Il registro dei salvataggi " +
                                                    Quoted(file.path()) + " non si lascia rifare"));
            const std::string path = file.path();
            file = journal::File();
            if (auto aside = journal::Set_Aside(path); !aside)
                return Nothing_Written(aside.status());
            return Save(image, source, info, options, false);
        }
        tail = std::move(read).value();
        // A new save drops what could have been redone.
        if (!tail.undone.empty())
            if (Status cut = file.Truncate(tail.undone.back().start); !cut)
                return Nothing_Written(cut);
    } else {
        // No record to keep, but the save is taken back whole all the same: from a scratch one.
        auto scratch = journal::File::Scratch(image);
        if (!scratch)
            return Nothing_Written(scratch.status());
        file = std::move(scratch).value();
    }

    journal::Record record;
    record.state = journal::State::Pending;
    record.entry.id = tail.standing ? tail.standing->entry.id + 1 : file.firstId();
    record.entry.time = std::int64_t(std::time(nullptr));
    record.entry.what = info.what;
    record.entry.list = info.list;
    record.entry.team = info.team;
    journal::Appender appender(file, record);
    const std::uint64_t recordStart = file.size();
    {
        Planner planner(image, size, options.raw);
        const Emit emit = [&appender](std::uint64_t offset, std::span<const std::uint8_t> o,
                                      std::span<const std::uint8_t> n) {
            return appender.Add(offset, o, n);
        };
        for (std::uint64_t begin = 0; begin < size; begin += kSaveWindowBytes) {
            auto runs = source(begin, begin + kSaveWindowBytes);
            Status planned =
                runs ? planner.Window(begin, begin + kSaveWindowBytes, *runs, emit) : runs.status();
            if (!planned) {
                // Left behind, it is undone at the next open: no byte was changed.
                (void)file.Truncate(recordStart);
                return Nothing_Written(planned);
            }
        }
    }
    if (appender.empty()) {
        // Left behind, it is undone at the next open: no byte was changed.
        (void)file.Truncate(recordStart);
        return Status::Ok(); // a save that changes nothing writes nothing
    }
    if (Status finished = appender.Finish(); !finished) {
        // Left behind, it is undone at the next open: no byte was changed.
        (void)file.Truncate(recordStart);
        return Nothing_Written(finished);
    }
    Save_Step();
    // A scratch record is read back by this process only: it needs no flush.
    if (Status flushed = options.journal ? file.Flush() : Status::Ok(); !flushed) {
        // Left behind, it is undone at the next open: no byte was changed.
        (void)file.Truncate(recordStart);
        return Nothing_Written(flushed);
    }
    Save_Step();
    const std::vector<journal::Step> steps{{&record, true}};
    if (Status written = journal::Write_Steps(image, file, steps, false); !written)
        return Failed_Save(image, file, record, written, options.journal);
    if (!options.journal)
        return Status::Ok();
    if (Status done = file.Commit_State(record, journal::State::Done); !done)
        return Failed_Save(image, file, record, done, true);

    // The save is done; a size not on disk yet goes with the next header written.
    if (size != file.imageSize() && file.Set_Image_Size(size))
        (void)file.Flush();
    if (record.entry.id - file.firstId() + 1 > options.keep + Fold_Slack(options.keep))
        if (auto all = file.All(); all && all->size() > options.keep)
            (void)file.Fold(*all, all->size() - options.keep); // the save stands even if this fails
    return Status::Ok();
}

} // namespace

Status Save_Runs(Image& image, std::span<const ByteRun> runs, const SaveInfo& info,
                 const SaveOptions& options) {
    // The runs, cut at each window's edges, in their order (a later one wins).
    const RunSource source = [runs](std::uint64_t begin,
                                    std::uint64_t end) -> Result<std::vector<ByteRun>> {
        std::vector<ByteRun> inside;
        for (const ByteRun& run : runs) {
            if (run.bytes.empty())
                continue;
            if (run.position < 1)
                return Outside(run);
            const std::uint64_t first = std::uint64_t(run.position - 1);
            const std::uint64_t stop = first + run.bytes.size();
            if (stop <= begin || first >= end)
                continue;
            const std::uint64_t from = std::max(first, begin), to = std::min(stop, end);
            inside.push_back(
                {ImagePos(from + 1), Bytes(run.bytes.begin() + std::ptrdiff_t(from - first),
                                           run.bytes.begin() + std::ptrdiff_t(to - first))});
        }
        return inside;
    };
    // Bytes past the end cannot be taken back to what they were, and a file grown by a save is
    // never the game's image: refused whole, saying how far the save would reach.
    const std::int64_t size = image.size();
    std::int64_t last = 0;
    for (const ByteRun& run : runs)
        if (!run.bytes.empty())
            last = std::max(last, run.position + std::int64_t(run.bytes.size()) - 1);
    for (const ByteRun& run : runs)
        if (!run.bytes.empty() &&
            (run.position < 1 || size < 0 ||
             std::uint64_t(run.position - 1) >= std::uint64_t(size) ||
             run.bytes.size() > std::uint64_t(size) - std::uint64_t(run.position - 1))) {
            Status refused = Nothing_Written(Outside(run));
            if (run.position >= 1 && size >= 0) {
                refused.kind = Failure::PastEnd;
                refused.position = last;
            }
            return refused;
        }
    return Save(image, source, info, options, true);
}

Status Save_Runs(Image& image, const RunSource& source, const SaveInfo& info,
                 const SaveOptions& options) {
    return Save(image, source, info, options, true);
}

Status Plan_Save(const Image& image, const RunSource& source, bool raw,
                 const PlannedStretch& each) {
    const std::int64_t size = image.size();
    if (size < 0)
        return Status::Fail("Impossibile conoscere la dimensione dell'immagine");
    try {
        Planner planner(image, std::uint64_t(size), raw);
        for (std::uint64_t begin = 0; begin < std::uint64_t(size); begin += kSaveWindowBytes) {
            auto runs = source(begin, begin + kSaveWindowBytes);
            if (!runs)
                return runs.status();
            if (Status planned = planner.Window(begin, begin + kSaveWindowBytes, *runs, each);
                !planned)
                return planned;
        }
    } catch (const std::bad_alloc&) {
        return Status::Fail("Memoria insufficiente");
    }
    return Status::Ok();
}

} // namespace vt
