#pragma once
// Several patches applied together to one image: each checked against and decoded from the image
// as it stands, their changes merged, and a byte two of them set differently named as a conflict.

#include "changes.h"
#include "image.h"
#include "patchformat.h"
#include "patchinfo.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

inline constexpr std::uint64_t kMaxMergedBytes = std::uint64_t(1) << 24; // changed bytes held

struct MergeOptions {
    bool laterWins = false; // a byte set by several patches takes the last one's value
    bool force = false;     // each patch's own check of the image is passed over (where it can be)
};

struct MergedPatches {
    Status status;
    std::size_t failedPatch = 0;        // 1-based, when one patch failed; 0 otherwise
    bool otherImage = false;            // that failure is its check of the image (force)
    std::vector<std::string> conflicts; // each conflict, by field; the status then fails
    // The merged changes, in increasing order; with conflicts, what the patches agree on (to
    // show, never to save).
    std::vector<ByteRun> runs;
    std::vector<std::uint64_t> checkSectors; // valid sectors the runs touch (0-based, increasing)
};

// The changes of `patches` (files of any format, told by content) against `image`, merged. The
// check bytes of sectors valid in the image are left out: the save computes them for the merged
// data (checkSectors). At most kMaxMergedBytes changed bytes are held.
MergedPatches Merge_Patches(const Image& image, const std::vector<std::string>& patches,
                            const MergeOptions& options);

// Several patches applied to one image as one save: "apply-patch" with several patches and the
// window's "Applica patch…" with several files both plan it here, then save the plan or say why
// not. Nothing is written by the plan.
struct PlanOptions {
    MergeOptions merge;
    bool describe = false; // each patch's state and the merged changes in the game's terms too
};
struct PatchesPlan {
    MergedPatches merged;
    // When described: each patch's state against the image, as patch-info tells it (nullopt when
    // that cannot be told), and what the merged runs change.
    std::vector<std::optional<PatchState>> states;
    Result<ChangeReport> changes = ChangeReport{};
    SaveInfo save;                  // "Patch a.ppf + b.ips", as the history shows it
    std::uint64_t changedBytes = 0; // in the merged runs
};
PatchesPlan Plan_Patches(const Image& image, const std::vector<std::string>& patches,
                         const PlanOptions& options);

// The plan's merged runs as one save, which one undo takes back: the check bytes of the valid
// sectors they touch are made for the merged data unless `options.raw`. A plan that failed is
// refused, nothing written.
Status Save_Patches(Image& image, const PatchesPlan& plan, const SaveOptions& options);

// Writes `format`'s patch from the image to the image with `runs` saved on it (check bytes
// recomputed as the save would), to `out` through the check of every written file.
Status Write_Merged_Patch(const Image& image, const std::vector<ByteRun>& runs,
                          const PatchFormatInfo& format, const std::string& out);

} // namespace vt
