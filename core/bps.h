#pragma once
// BPS ("beat" patches): whole-file CRC32s of the source, the target and the patch itself.

#include "patchformat.h"

#include <cstdint>
#include <span>

namespace vt {

// The file begins with "BPS1".
bool Is_Bps(std::span<const std::uint8_t> head);

// Checks the patch's own CRC32, then that both its sizes are the image's and, unless `force`,
// that its source CRC32 is the image's (otherwise `otherImage`); decodes every action into `sink`
// and checks the target CRC32 of the result, which no `force` overrides.
PatchReport Read_Bps(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                     const ReadPatchOptions& options);

// Checks the patch's own CRC32 and walks its actions without an image: hands on the bytes each
// TargetRead gives at its target offset; SourceRead, SourceCopy and TargetCopy are checked but not
// followed.
PatchReport Walk_Bps_Stated(const ByteSource& patch, const StatedOut& out);

// A linear patch: SourceRead where the bytes are equal, TargetRead where they differ; no metadata.
Status Write_Bps(const ByteSource& original, const ByteSource& modified, const PatchOut& out);

} // namespace vt
