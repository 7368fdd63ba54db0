#pragma once

#include "colourvalue.h"
#include "fileio.h"
#include "image.h"
#include "status.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr std::size_t kActColours = 256;      // RGB triples of an Adobe colour table
inline constexpr std::size_t kActPlainBytes = 768;   // the triples alone
inline constexpr std::size_t kActCountedBytes = 772; // ... then count and transparent index
inline constexpr std::uint16_t kActNoTransparent = 0xFFFF;

inline constexpr std::size_t kPaletteMaxFileBytes = 1 << 20; // palettes are a few hundred bytes

// GIMP palette (.gpl), JASC palette (.pal), Adobe colour table (.act).
enum class PaletteFormat { Gpl, Pal, Act };

using KitRgb = std::array<Rgb8, 15>; // slot 1 first, 8 bits a channel
using KitColours = std::array<Colour15, 15>;

// The format named by a path's extension (any case); nullopt for another one.
std::optional<PaletteFormat> Palette_Format_Of(std::string_view path);
// "gpl", "pal", "act"; and back, nullopt for another word.
std::string_view Palette_Extension(PaletteFormat format);
std::optional<PaletteFormat> Palette_Format_Named(std::string_view word);

// A kit's colours as a palette file; levels go out as Level_To_8bit. `name` names a GIMP palette.
Bytes Encode_Palette(PaletteFormat format, const KitColours& colours, std::string_view name);
// The fifteen colours of a palette file; any other count or a malformed line is refused with the
// line it is on.
Result<KitRgb> Parse_Palette(PaletteFormat format, std::span<const std::uint8_t> bytes);

// The colours a kit gets from a palette: each slot keeps the top bit it has now.
KitColours Kit_From_Palette(const KitRgb& palette, const KitColours& current);

// The kit's colours as stored; fails when the image cannot be read.
Result<KitColours> Read_Kit_Colours(const Image& image, int team, int kit);
// Fifteen four-digit colour texts, slot 1 first, as Save_Kit_Palette takes them.
std::string Kit_Slot_Text(const KitColours& colours);

// Reads a palette file whose format its extension names; a file that cannot be read is told
// apart from one that is no palette.
Result<KitRgb> Read_Palette_File(const std::string& path);
// Writes a palette file (replacing it, never half-written, never one of `kept`); format from the
// extension.
Status Write_Palette_File(const std::string& path, const KitColours& colours, std::string_view name,
                          std::span<const KeptFile> kept = {});

} // namespace vt
