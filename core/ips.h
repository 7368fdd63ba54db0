#pragma once
// IPS: records of 3-byte offsets, so only the first 16 MiB of a file can be patched.

#include "patchformat.h"

#include <cstdint>
#include <span>

namespace vt {

inline constexpr std::uint64_t kIpsReach = std::uint64_t(1) << 24; // bytes a record can start in
inline constexpr std::uint64_t kIpsEofOffset = 0x454F46; // "EOF": no record may start here

// The file begins with "PATCH".
bool Is_Ips(std::span<const std::uint8_t> head);

// Applies the records in order (later ones win where they overlap) and gives the result's
// differences in `sink`; always `unchecked`. The truncation length some writers add after "EOF"
// is refused, as is a record past the end of the image.
PatchReport Read_Ips(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                     const ReadPatchOptions& options);

// Hands on, without an image and in order of offset, every byte the records write (RLE records
// too), later records winning where they overlap; always `unchecked`.
PatchReport Walk_Ips_Stated(const ByteSource& patch, const StatedOut& out);

// Fails, handing nothing to `out`, when a byte past the first 16 MiB differs.
Status Write_Ips(const ByteSource& original, const ByteSource& modified, const PatchOut& out);

} // namespace vt
