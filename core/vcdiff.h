#pragma once
// VCDIFF (RFC 3284), as xdelta3 writes it: its application header, its Adler-32 of each target
// window and its LZMA secondary compression are read too.

#include "patchformat.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vt {

inline constexpr std::uint64_t kVcdiffMaxWindow = std::uint64_t(1) << 26;   // target bytes read
inline constexpr std::uint64_t kVcdiffWriteWindow = std::uint64_t(1) << 24; // bytes written
// (xdelta3 3.0.11 refuses windows larger than 16 MiB: "hard window size exceeded")

// The file begins with the VCDIFF magic (any version byte).
bool Is_Vcdiff(std::span<const std::uint8_t> head);

// Decodes every window against `image`: source segments are read from the image, VCD_TARGET
// segments from the target decoded so far through `sink`. Each window's Adler-32, when present,
// is checked before its changes go to `sink`; a patch without them is `unchecked`.
PatchReport Read_Vcdiff(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                        const ReadPatchOptions& options);

// Walks every window without an image: hands on the bytes ADD and RUN instructions give, at
// their target offsets; COPY is checked but not followed, and no checksum can be checked.
PatchReport Walk_Vcdiff_Stated(const ByteSource& patch, const StatedOut& out);

// Windows of kVcdiffWriteWindow bytes, each with its Adler-32, that COPY what is unchanged from
// the same place in the original and ADD the rest; no secondary compression.
Status Write_Vcdiff(const ByteSource& original, const ByteSource& modified, const PatchOut& out);

} // namespace vt
