#pragma once
// What a patch would change, in the game's terms, and whether it fits an image, before anything
// is written.

#include "changes.h"
#include "image.h"
#include "patchformat.h"
#include "ppf.h"
#include "status.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace vt {

enum class PatchState { Applicable, Applied, PartlyApplied, OtherImage };

struct PatchInfo {
    std::string format;                     // "ppf1", "ppf2", "ppf3", "xdelta", "bps", "ips"
    std::optional<std::string> description; // as the patch gives it
    std::optional<PatchState> state;        // only against an image
    bool statedOnly = false; // read without the image, of a format that also copies from it:
                             // only the bytes the patch gives outright are in `changes`
    ChangeReport changes;
};

// "applicable", "applied", "partly-applied", "other-image".
std::string State_Name(PatchState state);

// The bytes a PPF patch writes, in increasing order of offset, window by window so that memory
// stays bounded: for each disjoint stretch its new bytes (later records winning), its undo bytes
// (empty without undo data) and the image's bytes there (empty without an image).
using PpfStretch =
    std::function<Status(std::uint64_t offset, std::span<const std::uint8_t> now,
                         std::span<const std::uint8_t> old, std::span<const std::uint8_t> held)>;
Status Walk_Ppf(const PatchFile& patch, const Image* image, const PpfStretch& each);

// A PPF patch's changes, read window by window so that memory stays bounded whatever the patch.
// Against `image` (may be null): old values are the image's, a change is a byte whose new value
// differs from it, and the state says whether the patch is already there or for another image.
// Without one: old values come from the patch's undo data, or are unknown.
Result<PatchInfo> Describe_Ppf(const PatchFile& patch, const Image* image);

// The same for a patch of another format, told by its content (xdelta, BPS, IPS), decoded
// against `image`, which these formats copy from; at most `maxChangedBytes` of changes are held.
Result<PatchInfo> Describe_Format_Patch(const ByteSource& patch, const Image& image,
                                        std::uint64_t maxChangedBytes = std::uint64_t(256) << 20);

// The same without an image: the bytes the patch gives outright (IPS: every record; BPS:
// TargetRead; xdelta: ADD and RUN), each taken as written, with old values unknown. Memory stays
// bounded whatever the patch; a malformed one fails, as does one giving bytes past 2 GiB.
Result<PatchInfo> Describe_Stated(const ByteSource& patch);

// A patch file of any format, told by its content, against `image` or, when it is null, as the
// patch alone says; `unreadable` tells a file that cannot be read from one that is no patch.
struct DescribedPatch {
    Result<PatchInfo> info = Status::Fail("");
    bool unreadable = false;
};
DescribedPatch Describe_Patch_File(const std::string& path, const Image* image);

} // namespace vt
