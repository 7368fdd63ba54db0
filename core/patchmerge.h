#pragma once
// Several patches applied together to one image: each checked against and decoded from the image
// as it stands, their changes merged, and a byte two of them set differently named as a conflict.

#include "image.h"
#include "patchformat.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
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
    std::vector<std::string> conflicts; // each conflict, by field: nothing is merged then
    std::vector<ByteRun> runs;          // the merged changes, in increasing order
};

// The changes of `patches` (files of any format, told by content) against `image`, merged. The
// check bytes of sectors valid in the image are left out: the save computes them for the merged
// data. At most kMaxMergedBytes changed bytes are held.
MergedPatches Merge_Patches(const Image& image, const std::vector<std::string>& patches,
                            const MergeOptions& options);

// Writes `format`'s patch from the image to the image with `runs` saved on it (check bytes
// recomputed as the save would), to `out` through the check of every written file.
Status Write_Merged_Patch(const Image& image, const std::vector<ByteRun>& runs,
                          const PatchFormatInfo& format, const std::string& out);

} // namespace vt
