/*
 * Plans copies of kit palettes and class entries between images, and works out what such runs
 * would change, without writing to the image. Bytes come through a SideReader, so the same
 * planning serves another image, a patch laid over this one or the journal's originals.
 * Team_Import_Runs turns the picked teams into runs read from the source; Team_Import_Plan passes
 * them to Changes_Of_Runs, which reads the image before and after them. Offsets given to readers
 * count from 0, while run positions count from 1.
 */
#include "teamimport.h"

#include "classes.h"
#include "hextext.h"
#include "journal.h"
#include "palette.h"

#include <algorithm>
#include <map>
#include <memory>

namespace vt {

namespace {

// A reader can fail, or succeed with no value when it can't tell the bytes; both become failures
// here, so callers get either bytes or a Status.
Result<Bytes> Read_Source(const SideReader& source, ImagePos position, std::size_t count) {
    auto bytes = source(std::uint64_t(position - 1), count);
    if (!bytes)
        return bytes.status();
    if (!bytes->has_value())
        return Status::Fail("La sorgente non dice che cosa c'è alla posizione " +
                            std::to_string(position));
    return **bytes;
}

// -1 for bytes that code no known class.
int Class_Index(const Bytes& entry) {
    const auto name = Class_Name_For_Code(Compact_Hex(entry));
    return name ? Find_Class(*name) : -1;
}

} // namespace

Result<std::vector<ByteRun>> Team_Import_Runs(const SideReader& source, const TeamPick& pick) {
    std::vector<ByteRun> runs;
    // classesOnly is taken whatever `pick.classes` says; that flag only governs the teams of
    // teams2d.
    std::vector<int> classTeams = pick.classesOnly;
    for (int team : pick.teams2d) {
        if (!Is_Team(TeamList::List2D, team))
            return No_Such_Team(team);
        if (pick.palettes)
            for (int kit = 1; kit <= 2; ++kit) {
                if (pick.kit != 0 && kit != pick.kit)
                    continue;
                auto kitBytes = Read_Source(source, Kit_Pos(team, kit), kKitBytes);
                if (!kitBytes)
                    return kitBytes.status();
                runs.push_back({Kit_Pos(team, kit), std::move(kitBytes).value()});
            }
        // From here on indices are those of the 3D list, which Is_Team checks again below.
        if (pick.classes)
            classTeams.push_back(Team_3D_From_2D(team));
    }
    // Sorted first because std::unique drops only neighbours: {5, 3, 5} becomes {3, 5}. A team
    // picked both by its 2D index and in classesOnly would otherwise give two runs at the same
    // position, and runs must not overlap.
    std::sort(classTeams.begin(), classTeams.end());
    classTeams.erase(std::unique(classTeams.begin(), classTeams.end()), classTeams.end());
    for (int team : classTeams) {
        if (!Is_Team(TeamList::List3D, team))
            return No_Such_Team(team);
        auto home = Read_Source(source, Home_Class_Pos(team), kClassEntryBytes);
        if (!home)
            return home.status();
        auto away = Read_Source(source, Away_Class_Pos(team), kClassEntryBytes);
        if (!away)
            return away.status();
        // The clash rule needs both classes known; a pair with an unknown entry is copied as it
        // stands. Both indices are taken before the bytes are moved into the runs.
        const int h = Class_Index(*home), a = Class_Index(*away);
        if (h >= 0 && a >= 0 && Classes_Clash(h, a))
            return Status::Fail("Le classi di " + std::string(Team_Names(TeamList::List3D)[team]) +
                                " nella sorgente (" + std::string(Colour_Classes()[h].name) + ", " +
                                std::string(Colour_Classes()[a].name) + ") si confondono in campo");
        runs.push_back({Home_Class_Pos(team), std::move(home).value()});
        runs.push_back({Away_Class_Pos(team), std::move(away).value()});
    }
    return runs;
}

Result<TeamPlan> Team_Import_Plan(const Image& image, const SideReader& source,
                                  const TeamPick& pick) {
    auto runs = Team_Import_Runs(source, pick);
    if (!runs)
        return runs.status();
    auto changes = Changes_Of_Runs(image, *runs);
    if (!changes)
        return changes.status();
    // The runs are moved out only now, after Changes_Of_Runs has read them.
    return TeamPlan{std::move(runs).value(), std::move(changes).value()};
}

Result<TeamPlan> Restore_Plan(const Image& image, const TeamPick& pick) {
    const auto original = Original_Side(image);
    if (!original)
        return original.status();
    return Team_Import_Plan(image, *original, pick);
}

Result<SideReader> Original_Side(const Image& image) {
    auto original = Original_Image(image);
    if (!original)
        return original.status();
    // The reader owns the index but holds `image` by reference, so the image must outlive it.
    return SideReader([&image, index = std::move(original).value()](
                          std::uint64_t offset, std::size_t count) -> Result<std::optional<Bytes>> {
        ReadResult read = image.Read_Bytes(ImagePos(offset + 1), count);
        if (!read.status)
            return read.status;
        // The order matters: the present bytes are read first, then the saved originals are laid
        // over them, leaving the present bytes where the index has none.
        if (Status over = index.Overlay(offset, read.bytes.data(), read.bytes.size()); !over)
            return over;
        return std::optional<Bytes>(std::move(read.bytes));
    });
}

SideReader Image_Side(const Image& image) {
    return [&image](std::uint64_t offset, std::size_t count) -> Result<std::optional<Bytes>> {
        Bytes bytes(count);
        if (Status read = image.Read_Block(offset, bytes.data(), count); !read)
            return read;
        return std::optional<Bytes>(std::move(bytes));
    };
}

SideReader With_Runs(const Image& image, const std::vector<ByteRun>& runs) {
    return
        [&image, &runs](std::uint64_t offset, std::size_t count) -> Result<std::optional<Bytes>> {
            ReadResult read = image.Read_Bytes(ImagePos(offset + 1), count);
            if (!read.status)
                return read.status;
            // From the last run that begins at or before `offset`: runs do not overlap.
            auto it = std::upper_bound(runs.begin(), runs.end(), offset,
                                       [](std::uint64_t at, const ByteRun& run) {
                                           return at < std::uint64_t(run.position - 1);
                                       });
            // upper_bound found the first run beginning after `offset`; the one before it may
            // still reach into the range. With runs of 5 bytes at offsets 10 and 40, a read of 4
            // bytes at 12 steps back to the first run, whose last three bytes fill places 0 to 2;
            // place 3 keeps the image's byte.
            if (it != runs.begin())
                --it;
            for (; it != runs.end() && std::uint64_t(it->position - 1) < offset + count; ++it) {
                const std::uint64_t begin = std::uint64_t(it->position - 1);
                // A run may stick out of the range at either end, so each byte is tested before it
                // is placed.
                for (std::size_t i = 0; i < it->bytes.size(); ++i)
                    if (begin + i >= offset && begin + i < offset + count)
                        read.bytes[std::size_t(begin + i - offset)] = it->bytes[i];
            }
            return std::optional<Bytes>(std::move(read.bytes));
        };
}

Result<ChangeReport> Changes_Of_Runs(const Image& image, const std::vector<ByteRun>& runs) {
    const auto byPosition = [](const ByteRun& a, const ByteRun& b) {
        return a.position < b.position;
    };
    // A patch's changes come in order already: no copy of them.
    std::vector<ByteRun> copy;
    if (!std::is_sorted(runs.begin(), runs.end(), byPosition)) {
        copy = runs;
        std::sort(copy.begin(), copy.end(), byPosition);
    }
    // `copy` is empty exactly when the runs were in order already, an empty list included. `after`
    // refers to this vector, which therefore has to live until Finish.
    const std::vector<ByteRun>& sorted = copy.empty() ? runs : copy;
    const SideReader before = Image_Side(image);
    const SideReader after = With_Runs(image, sorted);
    // A negative size counts as 0, not as a huge unsigned one.
    ChangeCollector collector(before, after,
                              std::uint64_t(std::max<std::int64_t>(image.size(), 0)));
    for (const ByteRun& run : sorted) {
        auto old = before(std::uint64_t(run.position - 1), run.bytes.size());
        if (!old)
            return old.status();
        // Only bytes that really change are added, in increasing order of position: a run equal to
        // the image adds nothing.
        for (std::size_t i = 0; i < run.bytes.size(); ++i)
            if ((**old)[i] != run.bytes[i])
                if (Status added = collector.Add(std::uint64_t(run.position - 1) + i, 1); !added)
                    return added;
    }
    return collector.Finish();
}

} // namespace vt
