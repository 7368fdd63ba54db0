/*
 * Merges a PPF patch's records into disjoint runs in memory, compares the runs with the image and
 * hands the stretches that differ to a ChangeCollector, which makes the report. The first walk
 * checks each record against the image's size and the cap, and counts how much of the patch the
 * image already holds. The second pass works on the merged runs, so a value that a later record
 * overwrites does not show as a change. The image is only read.
 */
#include "patchchanges.h"

#include "teamimport.h"

#include <algorithm>
#include <map>
#include <memory>

namespace vt {

namespace {

using Runs = std::map<std::uint64_t, Bytes>; // disjoint, by 0-based offset

// Puts `data` at `offset` over what `runs` holds there, merging the runs it overlaps.
void Put(Runs& runs, std::uint64_t offset, std::span<const std::uint8_t> data) {
    // With a run of 10 bytes at 10, putting 6 bytes at 15 gives begin 10 and end 21: one run of 11
    // bytes, the new data last.
    std::uint64_t begin = offset, end = offset + data.size();
    auto it = runs.upper_bound(offset);
    // Runs are disjoint, so of those starting at or before the offset only the last can reach past
    // it. One that merely ends there stays apart: touching runs are not merged.
    if (it != runs.begin() && std::prev(it)->first + std::prev(it)->second.size() > offset)
        --it;
    std::vector<Runs::iterator> overlapped;
    for (; it != runs.end() && it->first < offset + data.size(); ++it) {
        overlapped.push_back(it);
        begin = std::min(begin, it->first);
        end = std::max(end, it->first + it->second.size());
    }
    Bytes merged(std::size_t(end - begin));
    for (auto run : overlapped)
        std::copy(run->second.begin(), run->second.end(),
                  merged.begin() + std::ptrdiff_t(run->first - begin));
    // Copied after the old runs, so that the new data wins where they overlap.
    std::copy(data.begin(), data.end(), merged.begin() + std::ptrdiff_t(offset - begin));
    for (auto run : overlapped)
        runs.erase(run);
    runs.emplace(begin, std::move(merged));
}

} // namespace

Result<PatchChanges> Patch_Changes(const Image& image, const PatchFile& patch) {
    const std::int64_t size = image.size();
    if (size < 0)
        return Status::Fail("La dimensione dell'immagine non si può leggere");
    // Shared because changes.after keeps reading the runs once this function has returned.
    auto runs = std::make_shared<Runs>();
    std::uint64_t written = 0, counted = 0, held = 0;
    Bytes now;
    const Status walked = patch.For_Each([&](const RecordView& record) -> Status {
        if (record.offset + record.data.size() > std::uint64_t(size))
            return Status::Fail("Il record " + std::to_string(record.number) +
                                " esce dall'immagine");
        // Bytes that several records write count each time, so the runs never hold more than this
        // total and the cap bounds their memory too.
        written += record.data.size();
        if (written > kPatchChangesMaxBytes)
            return Status::Fail("La patch scrive più di " +
                                std::to_string(kPatchChangesMaxBytes >> 20) +
                                " MiB: troppi per mostrarne le modifiche");
        now.resize(record.data.size());
        if (Status read = image.Read_Block(record.offset, now.data(), now.size()); !read)
            return read;
        // Without undo data the old bytes are not known: a record counts as held when the image
        // holds all of it, for a record may well rewrite bytes with their own values.
        if (record.undo.empty()) {
            ++counted;
            held += std::equal(now.begin(), now.end(), record.data.begin());
        } else {
            // A byte whose undo and new values are equal is left out: finding it in the image does
            // not tell whether the patch was applied.
            for (std::size_t i = 0; i < now.size(); ++i)
                if (record.undo[i] != record.data[i]) {
                    ++counted;
                    held += now[i] == record.data[i];
                }
        }
        Put(*runs, record.offset, record.data);
        return Status::Ok();
    });
    if (!walked)
        return walked;

    PatchChanges changes;
    const SideReader before = Image_Side(image);
    changes.after = [&image, runs](std::uint64_t offset,
                                   std::size_t count) -> Result<std::optional<Bytes>> {
        Bytes bytes(count);
        if (Status read = image.Read_Block(offset, bytes.data(), count); !read)
            return read;
        auto it = runs->upper_bound(offset);
        if (it != runs->begin())
            --it;
        for (; it != runs->end() && it->first < offset + count; ++it)
            for (std::size_t i = 0; i < it->second.size(); ++i)
                if (it->first + i >= offset && it->first + i < offset + count)
                    bytes[std::size_t(it->first + i - offset)] = it->second[i];
        return std::optional<Bytes>(std::move(bytes));
    };
    ChangeCollector collector(before, changes.after, std::uint64_t(size));
    bool differs = false;
    for (const auto& [offset, bytes] : *runs) {
        now.resize(bytes.size());
        if (Status read = image.Read_Block(offset, now.data(), now.size()); !read)
            return read;
        for (std::size_t i = 0; i < bytes.size();) {
            if (now[i] == bytes[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < bytes.size() && now[j] != bytes[j])
                ++j;
            differs = true;
            if (Status added = collector.Add(offset + i, j - i); !added)
                return added;
            i = j;
        }
    }
    auto report = collector.Finish();
    if (!report)
        return report.status();
    changes.report = std::move(report).value();
    // The merged comparison decides first. Otherwise, with undo data, 40 of 100 changed bytes
    // already holding their new value give PartlyApplied, and none leaves the default Applicable.
    if (!differs)
        changes.fit = PatchFit::Applied;
    else if (held > 0 && counted > 0)
        changes.fit = PatchFit::PartlyApplied;
    return changes;
}

} // namespace vt
