#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

inline constexpr int kColourDigits = 4; // hex digits of a colour text, two per stored byte
inline constexpr int kColourBytes = 2;  // stored bytes of a colour, low byte first
inline constexpr int kLevelMax = 31;    // 5-bit channel level
inline constexpr int kSliderStep = 8;   // slider positions per channel level
inline constexpr int kSliderMax = kSliderStep * kLevelMax; // 248
inline constexpr int kEditableMax = 65407;                 // "FF7F" read as one hex number

struct Rgb8 {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb8&) const = default;
};

// A kit colour as the image stores it: 16 bits, low byte first, with a 5-bit level for red
// (bits 0-4), green (5-9) and blue (10-14) and a top bit (15) that the game keeps beside them.
struct Colour15 {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool topBit = false;

    // Levels outside 0..31 are held at the ends.
    static Colour15 From_Levels(int red, int green, int blue, bool topBit = false);
    static Colour15 From_Stored(std::uint16_t value);
    // The colour text format: exactly four hex digits of either case, in image byte order
    // ("FF7F" is white); nullopt for any other text.
    static std::optional<Colour15> From_Text(std::string_view text);
    // A colour from outside (a palette file, a pasted #RRGGBB): each channel by Level_Of_Channel.
    static Colour15 From_Rgb8(Rgb8 rgb, bool topBit = false);

    std::uint16_t stored() const;
    std::uint8_t lowByte() const { return std::uint8_t(stored() & 0xFF); }
    std::uint8_t highByte() const { return std::uint8_t(stored() >> 8); }
    // Four upper-case hex digits, low byte first.
    std::string text() const;
    // The screen colour at full 8-bit range, as swatches and exported palettes show it.
    Rgb8 screen() const;

    bool operator==(const Colour15&) const = default;
};

// 5-bit level to 8-bit intensity: (v * 255 + 15) / 31, so 31 -> 255.
int Level_To_8bit(int level);
// The one rule for an 8-bit channel that comes from outside (palette files, the clipboard,
// anything new): round(value * 31 / 255), halves up, as palette tools convert. Every level comes
// back from its Level_To_8bit intensity.
int Level_Of_Channel(int value);
// The colour picker's own rule, kept as that control has always set the sliders: the level whose
// Level_To_8bit intensity is nearest, the lower one on a tie. It differs from Level_Of_Channel
// at 12 of the 256 intensities (29 gives level 3 here, 4 there), so colours from outside never
// take it.
int Level_From_8bit(int intensity);

} // namespace vt
