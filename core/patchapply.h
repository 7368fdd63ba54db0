#pragma once
// Applying an xdelta, BPS or IPS patch to the open image as one raw save that undo takes back.
// The whole patch is decoded and checked first, its changes spooled to an unnamed temporary
// file, so memory stays bounded whatever the patch changes; nothing is written when any check
// fails. (PPF keeps its own flow, with its undo data and block check.)

#include "image.h"
#include "patchformat.h"
#include "status.h"
#include "transaction.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vt {

struct FormatApplyOptions {
    bool force = false;            // apply a BPS patch whose source CRC32 is another image's
    std::string name;              // the patch's file name, for the history ("Patch <name>")
    bool journal = true;           // as SaveOptions
    std::size_t keep = kKeepSaves; // as SaveOptions
};

struct FormatApplied;
// Called once the whole patch is checked, before anything is written; a failure stops there.
using BeforeWrite = std::function<Status(const FormatApplied&)>;

struct FormatApplied {
    Status status;
    const PatchFormatInfo* format = nullptr; // told by the patch's first bytes
    bool otherImage = false;                 // failed only because of another image (force)
    bool unchecked = false;    // nothing checked that the patch is for this image (IPS, xdelta -n)
    std::string names;         // names the patch carries, harmless text
    std::uint64_t changed = 0; // bytes written
};

// Tells the format from `patch`'s content and applies it; a PPF patch, or bytes of no format
// known, fail without reading further.
FormatApplied Apply_Format_Patch(Image& image, const ByteSource& patch,
                                 const FormatApplyOptions& options,
                                 const BeforeWrite& beforeWrite = {});

} // namespace vt
