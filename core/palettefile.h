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

// One palette file format. Every list of formats the user sees (help, messages, dialog filters)
// and every test and fuzz run over them is made from these rows, so a new format is one row.
struct PaletteFormatRow {
    PaletteFormat format;
    std::string_view extension; // lower case, no dot
    std::string_view name;      // in "tavolozza GIMP, JASC o Adobe"
    std::string_view described; // in the CLI's help: ".gpl (GIMP)"
    const char* filter;         // the window's file dialog; the window translates it
    // The fifteen colours of such a file; a failure says what is wrong with it.
    Result<KitRgb> (*read)(std::span<const std::uint8_t> bytes);
    // `name` names the palette where the format keeps one.
    Bytes (*write)(const KitColours& colours, std::string_view name);
};
std::span<const PaletteFormatRow> Palette_Formats();
const PaletteFormatRow& Palette_Format_Row(PaletteFormat format);
// One field of every row, each after `before`, joined by `between` and, before the last, by
// `last`: Palette_Formats_Text(&PaletteFormatRow::extension, ".", ", ", " o ") is
// ".gpl, .pal o .act".
std::string Palette_Formats_Text(std::string_view PaletteFormatRow::*field, std::string_view before,
                                 std::string_view between, std::string_view last);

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
