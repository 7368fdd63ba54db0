#pragma once
// What a PPF patch would change in an image, in the game's terms, before anything is written.

#include "changes.h"
#include "image.h"
#include "ppf.h"
#include "status.h"

#include <cstdint>

namespace vt {

// How far the image already holds what the patch writes.
enum class PatchFit {
    Applicable,
    Applied,       // every byte the patch writes already holds its new value
    PartlyApplied, // some of the bytes it changes hold their new value, not all
};

struct PatchChanges {
    ChangeReport report;
    SideReader after; // the image as the patch would leave it; reads `image`, which must outlive it
    PatchFit fit = PatchFit::Applicable;
};

// The most bytes a patch may write for its changes to be told: they are held in memory.
inline constexpr std::uint64_t kPatchChangesMaxBytes = std::uint64_t(64) << 20; // bytes

// The patch's records merged (later ones win where they overlap) and compared with the image. A
// byte is changed where its new value differs from the image's. Fails when a record lies
// outside the image, when the patch writes more than kPatchChangesMaxBytes, or when a read fails.
// Partly applied: with undo data, some bytes whose undo and new values differ hold the new one;
// without, some records are held whole by the image.
Result<PatchChanges> Patch_Changes(const Image& image, const PatchFile& patch);

} // namespace vt
