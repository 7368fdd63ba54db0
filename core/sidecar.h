#pragma once
// Keeping a verified dump pristine: the journal's saves as a PPF beside the image, which
// emulators apply at start, and the image taken back to its original bytes as one save.

#include "image.h"
#include "ppf.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vt {

// The patch's name beside the image: `named` (as the user gave it, a .cue included) with its
// last extension replaced by .ppf, or .ppf added when it has none.
std::string Sidecar_Path(const std::string& named);

struct Restored {
    std::uint64_t bytes = 0; // bytes that differed from the original and were written back
};

struct SidecarOutcome {
    ExportedPatch exported;           // the patch written, and the repairs it leaves out
    std::optional<Restored> restored; // when asked to restore
};

// Whether a file lies where the sidecar of `named` goes.
bool Sidecar_Exists(const std::string& named);

// Writes the sidecar patch (Export_Patch without undo data) of the open image, named `named` by
// the user, then, with `restore`, takes the image back to its original (Restore_Original). A file
// in the sidecar's place is kept unless `replace`; the image and its journal are never replaced.
// A failed restore leaves the patch written and says so.
Result<SidecarOutcome> Make_Sidecar(Image& image, const std::string& named,
                                    ExportPatchOptions options, bool replace, bool restore);

// Takes every journaled save back as one new save, which undo takes back: the image then holds
// the bytes it held before the journal's first save. Nothing differs: nothing written, no save.
Result<Restored> Restore_Original(Image& image, const SaveOptions& options = {});

} // namespace vt
