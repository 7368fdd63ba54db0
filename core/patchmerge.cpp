#include "patchmerge.h"

#include "changes.h"
#include "fileio.h"
#include "hextext.h"
#include "patchinfo.h"
#include "patchmake.h"
#include "ppf.h"
#include "sector.h"
#include "teamimport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <new>

namespace vt {

namespace {

// One changed byte, packed so that a merge holds eight bytes for each.
class Change {
  public:
    static constexpr std::size_t kMaxPatches = (std::size_t(1) << 15) - 1;
    static constexpr std::uint64_t kMaxOffset = (std::uint64_t(1) << 40) - 1;

    Change(std::uint64_t offset, std::size_t patch, std::uint8_t value)
        : packed_(offset << 24 | std::uint64_t(patch) << 8 | value) {}
    std::uint64_t offset() const { return packed_ >> 24; }
    std::size_t patch() const { return std::size_t(packed_ >> 8 & kMaxPatches); } // 0-based
    std::uint8_t value() const { return std::uint8_t(packed_); }
    // Another patch gives it another value: left out of the runs.
    bool conflicted() const { return (packed_ & kConflicted) != 0; }
    void Mark_Conflicted() { packed_ |= kConflicted; }

  private:
    static constexpr std::uint64_t kConflicted = std::uint64_t(1) << 23;
    std::uint64_t packed_;
};

// Folds the changes from `from` on (one patch's, in the order it gives them) into those before
// it (sorted, one per offset). Within the patch the last value of a byte stands, as applying it
// alone does; against earlier patches the same value is held once, another wins with
// `laterWins`, else the first stays, marked, and `conflict` hears of the pair.
void Fold_Changes(std::vector<Change>& changes, std::size_t from, bool laterWins,
                  const std::function<void(const Change& first, const Change& later)>& conflict) {
    const auto byOffset = [](const Change& a, const Change& b) { return a.offset() < b.offset(); };
    const auto begin = changes.begin() + std::ptrdiff_t(from);
    std::stable_sort(begin, changes.end(), byOffset);
    std::size_t end = from;
    for (std::size_t i = from; i < changes.size(); ++i) {
        if (end > from && changes[end - 1].offset() == changes[i].offset())
            changes[end - 1] = changes[i];
        else
            changes[end++] = changes[i];
    }
    changes.erase(changes.begin() + std::ptrdiff_t(end), changes.end());
    std::inplace_merge(changes.begin(), changes.begin() + std::ptrdiff_t(from), changes.end(),
                       byOffset);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (kept > 0 && changes[kept - 1].offset() == changes[i].offset()) {
            Change& first = changes[kept - 1];
            if (first.value() == changes[i].value())
                continue;
            if (laterWins) {
                first = changes[i];
            } else {
                conflict(first, changes[i]);
                first.Mark_Conflicted();
            }
            continue;
        }
        changes[kept++] = changes[i];
    }
    changes.erase(changes.begin() + std::ptrdiff_t(kept), changes.end());
}

// Whether the byte at `offset` is a check byte of a sector valid in the image: those are made
// anew for the merged data, so no patch's own can stand.
class ValidSectors {
  public:
    explicit ValidSectors(const Image& image)
        : image_(image), wholeBytes_(std::uint64_t(std::max<std::int64_t>(image.size(), 0)) /
                                     kSectorSize * kSectorSize) {}
    Result<bool> Check_Byte(std::uint64_t offset) {
        if (offset >= wholeBytes_)
            return false;
        auto begin = Check_Begin(offset / kSectorSize);
        if (!begin)
            return begin.status();
        return offset % kSectorSize >= *begin;
    }
    // Whether sector `sector` is whole and valid in the image.
    Result<bool> Valid(std::uint64_t sector) {
        if ((sector + 1) * kSectorSize > wholeBytes_)
            return false;
        auto begin = Check_Begin(sector);
        if (!begin)
            return begin.status();
        return *begin < kSectorSize;
    }

  private:
    // Where the sector's check bytes begin; kSectorSize when it has none that are valid.
    Result<std::size_t> Check_Begin(std::uint64_t sector) {
        auto known = checked_.find(sector);
        if (known == checked_.end()) {
            Bytes bytes(kSectorSize);
            if (Status read = image_.Read_Block(sector * kSectorSize, bytes.data(), kSectorSize);
                !read)
                return read;
            const SectorCheck check = Check_Sector(ConstSectorBytes(bytes.data(), kSectorSize));
            known = checked_
                        .emplace(sector, check.checked && check.valid
                                             ? Sector_Layout(check.kind).userEnd
                                             : kSectorSize)
                        .first;
        }
        return known->second;
    }

    const Image& image_;
    std::uint64_t wholeBytes_;
    std::map<std::uint64_t, std::size_t> checked_; // sector -> where its check bytes begin
};

std::string Patch_Name(const std::string& path) {
    return Printable_Field(std::filesystem::path(path).filename().string());
}

} // namespace

MergedPatches Merge_Patches(const Image& image, const std::vector<std::string>& patches,
                            const MergeOptions& options) {
    MergedPatches merged;
    if (patches.size() > Change::kMaxPatches) {
        merged.status = Status::Fail("troppe patch da unire insieme");
        return merged;
    }
    std::vector<Change> changes;
    ValidSectors valid(image);
    try {
        for (std::size_t p = 0; p < patches.size(); ++p) {
            const std::size_t before = changes.size();
            const std::string name = Patch_Name(patches[p]);
            const auto failed = [&](Status status, bool otherImage) {
                merged.status = Status::Fail("Patch " + name + ": " + status.error, status.kind);
                merged.failedPatch = p + 1;
                merged.otherImage = otherImage;
                return std::move(merged);
            };
            // One change of this patch: a byte whose new value differs from the image.
            const auto add = [&](std::uint64_t offset, std::uint8_t value) -> Status {
                auto check = valid.Check_Byte(offset);
                if (!check)
                    return check.status();
                if (*check)
                    return Status::Ok();
                if (offset > Change::kMaxOffset || changes.size() - before >= kMaxMergedBytes)
                    return Status::Fail("le patch cambiano troppi byte per unirle");
                changes.emplace_back(offset, p, value);
                return Status::Ok();
            };
            // The patch's changes joined with those before it, its conflicts named.
            const auto fold = [&] {
                Fold_Changes(
                    changes, before, options.laterWins, [&](const Change& first, const Change&) {
                        if (std::string conflict = Field_Name(first.offset()) + ": " +
                                                   Patch_Name(patches[first.patch()]) + " e " +
                                                   name + " scrivono valori diversi";
                            merged.conflicts.empty() || merged.conflicts.back() != conflict)
                            merged.conflicts.push_back(std::move(conflict)); // a field once
                    });
                if (changes.size() > kMaxMergedBytes)
                    return Status::Fail("le patch cambiano troppi byte per unirle");
                return Status::Ok();
            };
            const OpenedSource opened = Open_Source(patches[p]);
            if (!opened.status)
                return failed(opened.status, false);
            const auto shown = Format_Of_Source(opened.source);
            if (!shown)
                return failed(shown.status(), false);
            const PatchFormatInfo* format = *shown;
            if (!format)
                return failed(Status::Fail("non è una patch PPF, xdelta, BPS o IPS"), false);
            if (format->format == PatchFormat::Ppf) {
                const OpenedPatch ppf = Open_Patch(patches[p]);
                if (!ppf.patch)
                    return failed(ppf.status, false);
                const PatchPlan plan = Check_Patch(image, *ppf.patch, false, options.force);
                if (!plan.status)
                    return failed(plan.status, plan.otherImage);
                if (Status walked = Walk_Ppf(
                        *ppf.patch, &image,
                        [&](std::uint64_t from, std::span<const std::uint8_t> now,
                            std::span<const std::uint8_t>, std::span<const std::uint8_t> held) {
                            for (std::size_t i = 0; i < now.size(); ++i)
                                if (now[i] != held[i])
                                    if (Status s = add(from + i, now[i]); !s)
                                        return s;
                            return Status::Ok();
                        });
                    !walked)
                    return failed(walked, false);
                if (Status folded = fold(); !folded)
                    return failed(folded, false);
                continue;
            }
            const ByteSource source = Image_Source(image);
            ChangeList list(source, std::size_t(kMaxMergedBytes));
            const PatchReport report = format->read(opened.source, source, list, {options.force});
            if (!report.status)
                return failed(report.status, report.otherImage);
            for (const ChangeList::Run& run : list.runs())
                for (std::size_t i = 0; i < run.bytes.size(); ++i)
                    if (Status s = add(run.offset + i, run.bytes[i]); !s)
                        return failed(s, false);
            if (Status folded = fold(); !folded)
                return failed(folded, false);
        }
    } catch (const std::bad_alloc&) {
        merged.status = Status::Fail("Memoria insufficiente per unire le patch");
        return merged;
    }
    try {
        for (const Change& change : changes) {
            if (change.conflicted())
                continue;
            const std::uint64_t offset = change.offset();
            const std::uint64_t sector = offset / kSectorSize;
            if (merged.checkSectors.empty() || merged.checkSectors.back() != sector) {
                auto whole = valid.Valid(sector);
                if (!whole) {
                    merged.status = whole.status();
                    return merged;
                }
                if (*whole)
                    merged.checkSectors.push_back(sector);
            }
            if (!merged.runs.empty()) {
                ByteRun& last = merged.runs.back();
                if (std::uint64_t(last.position - 1) + last.bytes.size() == offset) {
                    last.bytes.push_back(change.value());
                    continue;
                }
            }
            merged.runs.push_back({ImagePos(offset + 1), Bytes{change.value()}});
        }
    } catch (const std::bad_alloc&) {
        merged = {};
        merged.status = Status::Fail("Memoria insufficiente per unire le patch");
        return merged;
    }
    if (!merged.conflicts.empty())
        merged.status = Status::Fail(merged.conflicts.size() == 1
                                         ? std::string("Le patch si contraddicono in un punto")
                                         : "Le patch si contraddicono in " +
                                               std::to_string(merged.conflicts.size()) + " punti");
    return merged;
}

PatchesPlan Plan_Patches(const Image& image, const std::vector<std::string>& patches,
                         const PlanOptions& options) {
    PatchesPlan plan;
    plan.merged = Merge_Patches(image, patches, options.merge);
    plan.save.what = "Patch";
    for (std::size_t p = 0; p < patches.size(); ++p)
        plan.save.what += (p == 0 ? " " : " + ") + Patch_Name(patches[p]);
    for (const ByteRun& run : plan.merged.runs)
        plan.changedBytes += run.bytes.size();
    if (!options.describe)
        return plan;
    // What patch-info says of each, so that one already there or made for another image is told.
    for (const std::string& path : patches) {
        const DescribedPatch described = Describe_Patch_File(path, &image);
        plan.states.push_back(described.info ? described.info->state : std::nullopt);
    }
    plan.changes = Changes_Of_Runs(image, plan.merged.runs);
    return plan;
}

Status Save_Patches(Image& image, const PatchesPlan& plan, const SaveOptions& options) {
    if (!plan.merged.status)
        return plan.merged.status;
    return Save_Runs(image, std::span<const ByteRun>(plan.merged.runs), plan.save, options);
}

Status Write_Merged_Patch(const Image& image, const std::vector<ByteRun>& runs,
                          const PatchFormatInfo& format, const std::string& out) {
    // What the save of the merged changes would write, check bytes included.
    struct Stretch {
        std::uint64_t offset;
        Bytes old, now;
    };
    std::vector<Stretch> planned;
    const RunSource source = [&runs](std::uint64_t begin,
                                     std::uint64_t end) -> Result<std::vector<ByteRun>> {
        std::vector<ByteRun> window;
        for (const ByteRun& run : runs) {
            const std::uint64_t first = std::uint64_t(run.position - 1);
            const std::uint64_t from = std::max(first, begin);
            const std::uint64_t to = std::min(first + run.bytes.size(), end);
            if (from < to)
                window.push_back(
                    {ImagePos(from + 1), Bytes(run.bytes.begin() + std::ptrdiff_t(from - first),
                                               run.bytes.begin() + std::ptrdiff_t(to - first))});
        }
        return window;
    };
    if (Status plan = Plan_Save(image, source, false,
                                [&](std::uint64_t offset, std::span<const std::uint8_t> old,
                                    std::span<const std::uint8_t> now) {
                                    planned.push_back({offset, Bytes(old.begin(), old.end()),
                                                       Bytes(now.begin(), now.end())});
                                    return Status::Ok();
                                });
        !plan)
        return plan;
    const std::vector<KeptFile> kept = Image_Files(image.path());
    if (format.format == PatchFormat::Ppf) {
        Patch patch;
        patch.version = 3;
        patch.hasUndo = true;
        ReadResult block =
            image.Read_Bytes(ImagePos(patch.blockCheckOffset() + 1), kPpfBlockCheckBytes);
        if (!block.status)
            return block.status;
        if (block.got == kPpfBlockCheckBytes)
            patch.blockCheck = block.bytes;
        for (const Stretch& s : planned)
            for (std::size_t i = 0; i < s.now.size();) {
                // Records of the bytes that change, not of whole sectors.
                if (s.now[i] == s.old[i]) {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < s.now.size() && s.now[j] != s.old[j])
                    ++j;
                Add_Records(patch, s.offset + i, std::span(s.now).subspan(i, j - i),
                            std::span(s.old).subspan(i, j - i));
                i = j;
            }
        const Bytes bytes = Encode_Ppf3(patch);
        return Write_File_Safely(out, Existing::Replace, kept,
                                 [&](int fd) { return Write_All(fd, bytes.data(), bytes.size()); });
    }
    const ByteSource original = Image_Source(image);
    const ByteSource modified{
        original.size, [&](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
            if (Status read = original.read(offset, into, count); !read)
                return read;
            for (const Stretch& s : planned) {
                const std::uint64_t from = std::max(offset, s.offset);
                const std::uint64_t to = std::min(offset + count, s.offset + s.now.size());
                if (from < to)
                    std::copy(s.now.begin() + std::ptrdiff_t(from - s.offset),
                              s.now.begin() + std::ptrdiff_t(to - s.offset),
                              into + (from - offset));
            }
            return Status::Ok();
        }};
    return Write_File_Safely(out, Existing::Replace, kept, [&](int fd) {
        return Write_Patch_To(format, original, modified, fd);
    });
}

} // namespace vt
