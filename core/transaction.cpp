#include "transaction.h"

#include "faults.h"
#include "fileio.h"
#include "journalfile.h"
#include "sector.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>

namespace vt {

namespace {

using journal::Range;

// Each touched whole sector with the runs' bytes (and, unless raw, new check bytes), neighbours
// joined into one stretch; the bytes of runs outside whole sectors as they are. Old bytes too.
Result<std::vector<Range>> Plan(const Image& image, std::span<const ByteRun> runs, bool raw) {
    const std::int64_t size = image.size();
    if (size < 0)
        return Nothing_Written(Status::Fail("Impossibile conoscere la dimensione dell'immagine"));
    const std::uint64_t sectorBytes = std::uint64_t(size) / kSectorSize * kSectorSize;

    struct Touched {
        Bytes old;
        Bytes bytes;
        SectorCheck before;
        bool userDataOnly = true;
    };
    std::map<std::uint64_t, Touched> sectors;
    std::vector<Range> loose;
    for (const ByteRun& run : runs) {
        if (run.bytes.empty())
            continue;
        if (run.position < 1)
            return Nothing_Written(
                Status::Fail("Posizione " + std::to_string(run.position) + " fuori dall'immagine"));
        const std::uint64_t first = std::uint64_t(run.position - 1);
        const std::uint64_t end = first + run.bytes.size();
        for (std::uint64_t at = first; at < end;) {
            if (at >= sectorBytes) { // past the whole sectors: the bytes as they are
                Range piece;
                piece.offset = at;
                piece.newBytes.assign(run.bytes.begin() + std::ptrdiff_t(at - first),
                                      run.bytes.end());
                ReadResult old = image.Read_Bytes(ImagePos(at + 1), piece.newBytes.size());
                if (!old.status)
                    return Nothing_Written(old.status);
                piece.oldBytes = std::move(old.bytes);
                loose.push_back(std::move(piece));
                break;
            }
            const std::uint64_t s = at / kSectorSize;
            const std::uint64_t start = s * kSectorSize;
            const std::uint64_t stop = std::min(end, start + kSectorSize);
            auto [it, isNew] = sectors.try_emplace(s);
            Touched& t = it->second;
            if (isNew) {
                ReadResult read = image.Read_Bytes(ImagePos(start + 1), kSectorSize);
                if (!read.status)
                    return Nothing_Written(read.status);
                if (read.got != kSectorSize)
                    return Nothing_Written(
                        Status::Fail("Settore " + std::to_string(s) + " letto solo in parte"));
                t.old = read.bytes;
                t.bytes = std::move(read.bytes);
                t.before = Check_Sector(ConstSectorBytes(t.bytes.data(), kSectorSize));
            }
            const SectorLayout layout = Sector_Layout(t.before.kind);
            if (at - start < layout.userBegin || stop - start > layout.userEnd)
                t.userDataOnly = false; // the run reaches into the sector format: as named
            std::memcpy(t.bytes.data() + (at - start), run.bytes.data() + (at - first), stop - at);
            at = stop;
        }
    }

    std::vector<Range> plan;
    std::uint64_t next = 0;
    for (auto& [s, t] : sectors) {
        if (!raw && t.before.checked && t.before.valid && t.userDataOnly)
            Recompute_Check_Bytes(SectorBytes(t.bytes.data(), kSectorSize));
        // A sector the save leaves as it is: nothing to write, nothing to take back.
        if (t.bytes == t.old)
            continue;
        if (plan.empty() || s != next)
            plan.push_back({s * kSectorSize, {}, {}});
        Range& into = plan.back();
        into.oldBytes.insert(into.oldBytes.end(), t.old.begin(), t.old.end());
        into.newBytes.insert(into.newBytes.end(), t.bytes.begin(), t.bytes.end());
        next = s + 1;
    }
    for (Range& piece : loose)
        if (piece.newBytes != piece.oldBytes)
            plan.push_back(std::move(piece));
    return plan;
}

std::string Span_Text(const Range& r) {
    return std::to_string(r.offset + 1) + "–" + std::to_string(r.offset + r.newBytes.size());
}

// After a failed save: the old bytes go back (a failed write may have written part), and the
// record with them. Says what the image now holds.
Status Failed_Save(Image& image, const std::vector<Range>& plan, const Status& failure,
                   journal::File* file, std::uint64_t recordStart) {
    if (!journal::Write_Side(image, plan, false)) {
        std::string spans;
        for (const Range& r : plan)
            spans += (spans.empty() ? "" : ", ") + Span_Text(r);
        return Status::Fail(failure.error + "; le posizioni " + spans +
                            (file ? " saranno riportate com'erano alla prossima apertura"
                                  : " potrebbero non essere più com'erano"));
    }
    if (file)
        file->Truncate(recordStart);
    return Status::Fail(failure.error + ": l'immagine è rimasta com'era prima del salvataggio");
}

std::size_t Fold_Slack(std::size_t keep) {
    return keep / 10 + 1; // folding rewrites the journal: not at every save
}

} // namespace

Status Save_Runs(Image& image, std::span<const ByteRun> runs, const SaveInfo& info,
                 const SaveOptions& options) {
    if (!image.writable())
        return Nothing_Written(Status::Fail(Quoted(image.path()) + " è aperta in sola lettura"));
    const auto held = image.Hold_For_Save(); // readers beside the editor wait for the save
    if (!held)
        return Nothing_Written(held.status());
    auto plan = Plan(image, runs, options.raw);
    if (!plan)
        return plan.status();
    if (plan->empty())
        return Status::Ok();
    if (!options.journal) {
        if (Status written = journal::Write_Side(image, *plan, true); !written)
            return Failed_Save(image, *plan, written, nullptr, 0);
        return Status::Ok();
    }

    auto opened = journal::Open_For_Change(image);
    if (!opened)
        return Nothing_Written(opened.status());
    journal::File file = std::move(opened).value();
    auto tail = journal::Read_Tail(file);
    if (!tail)
        return Nothing_Written(tail.status());
    if (Status dropped = file.Drop_Torn(); !dropped)
        return Nothing_Written(dropped);
    if (journal::Unfinished(*tail))
        if (auto resolved = journal::Resolve(image, file, *tail); !resolved)
            return Nothing_Written(resolved.status());
    auto matches = journal::Matches(image, file, *tail);
    if (!matches)
        return Nothing_Written(matches.status());
    if (!*matches || journal::Unfinished(*tail)) {
        // Not this image's history (any more): a new journal starts here.
        const std::string path = file.path();
        file = journal::File();
        if (auto aside = journal::Set_Aside(path); !aside)
            return Nothing_Written(aside.status());
        return Save_Runs(image, runs, info, options);
    }
    // A new save drops what could have been redone.
    if (!tail->undone.empty())
        if (Status cut = file.Truncate(tail->undone.back().start); !cut)
            return Nothing_Written(cut);

    journal::Record record;
    record.state = journal::State::Pending;
    record.entry.id = tail->standing ? tail->standing->entry.id + 1 : file.firstId();
    record.entry.time = std::int64_t(std::time(nullptr));
    record.entry.what = info.what;
    record.entry.list = info.list;
    record.entry.team = info.team;
    record.ranges = std::move(plan).value();
    if (Status appended = file.Append(record); !appended) {
        file.Truncate(record.start);
        return Nothing_Written(appended);
    }
    Save_Step();
    if (Status flushed = file.Flush(); !flushed) {
        file.Truncate(record.start);
        return Nothing_Written(flushed);
    }
    Save_Step();
    if (Status written = journal::Write_Side(image, record.ranges, true); !written)
        return Failed_Save(image, record.ranges, written, &file, record.start);
    if (Status done = file.Commit_State(record, journal::State::Done); !done)
        return Failed_Save(image, record.ranges, done, &file, record.start);

    const auto size = std::uint64_t(std::max<std::int64_t>(image.size(), 0));
    if (size != file.imageSize() && file.Set_Image_Size(size))
        file.Flush();
    if (record.entry.id - file.firstId() + 1 > options.keep + Fold_Slack(options.keep))
        if (auto all = file.All(); all && all->size() > options.keep)
            file.Fold(*all, all->size() - options.keep); // the save stands even if this fails
    return Status::Ok();
}

Status Save_Runs(Image& image, const RunSource& source, const SaveInfo& info,
                 const SaveOptions& options) {
    const std::int64_t size = image.size();
    if (size < 0)
        return Nothing_Written(Status::Fail("Impossibile conoscere la dimensione dell'immagine"));
    std::vector<ByteRun> runs;
    for (std::uint64_t begin = 0; begin < std::uint64_t(size); begin += kSaveWindowBytes) {
        auto window = source(begin, begin + kSaveWindowBytes);
        if (!window)
            return Nothing_Written(window.status());
        runs.insert(runs.end(), std::make_move_iterator(window->begin()),
                    std::make_move_iterator(window->end()));
    }
    return Save_Runs(image, std::span<const ByteRun>(runs), info, options);
}

} // namespace vt
