#pragma once
// Making xdelta, BPS and IPS patch files, and opening any file as a source for the readers.

#include "fileio.h"
#include "patchformat.h"
#include "ppf.h"
#include "status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

// A regular file opened for reading (without waiting on a FIFO), as a source.
struct OpenedSource {
    Status status;           // names the file
    bool unreadable = false; // failed because it cannot be read (else: it is no regular file)
    std::shared_ptr<Fd> fd;
    ByteSource source;
};
OpenedSource Open_Source(const std::string& path);

// What must hold before a patch is made from two images into `out`, whatever its format: the
// same size, and an output that takes the place of neither image nor of their journals. Gives
// the files the patch must leave alone; a refusal says why, "nothing written".
struct PatchOutput {
    Status status;
    bool sizesDiffer = false;
    std::vector<KeptFile> kept;
};
PatchOutput Check_Patch_Output(const std::string& original, std::uint64_t originalSize,
                               const std::string& modified, std::uint64_t modifiedSize,
                               const std::string& out);

// Hands the writer's output for `format` to `fd`.
Status Write_Patch_To(const PatchFormatInfo& format, const ByteSource& original,
                      const ByteSource& modified, int fd);

struct MadeFormatPatch {
    Status status;
    bool sizesDiffer = false;   // nothing written
    bool unknownFormat = false; // `format` was null: nothing written, after every other check
    std::uint64_t bytes = 0;    // of the patch
};

// As Make_Patch, in any format (PPF goes to Make_Patch). The checks come in this order: both
// images readable and of the same size, `out` none of their files, then the format.
MadeFormatPatch Make_Format_Patch(const std::string& original, const std::string& modified,
                                  const std::string& out, const PatchFormatInfo* format,
                                  const MakePatchOptions& options = {});

} // namespace vt
