#pragma once
// Keeping a verified dump pristine: the journal's saves as a PPF beside the image, which
// emulators apply at start, and the image taken back to its original bytes as one save.

#include "image.h"
#include "ppf.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
#include <string>

namespace vt {

// The patch's name beside the image: `named` (as the user gave it, a .cue included) with its
// last extension replaced by .ppf, or .ppf added when it has none.
std::string Sidecar_Path(const std::string& named);

// The journal's saves as a PPF 3.0 without undo data (what emulators read).
Result<Patch> Sidecar_Patch(const Image& image);

struct Restored {
    std::uint64_t bytes = 0; // bytes that differed from the original and were written back
};
// Takes every journaled save back as one new save, which undo takes back: the image then holds
// the bytes it held before the journal's first save. Nothing differs: nothing written, no save.
Result<Restored> Restore_Original(Image& image, const SaveOptions& options = {});

} // namespace vt
