#pragma once

#include "colourvalue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

enum class Channel { Red, Green, Blue };

struct SliderPositions {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const SliderPositions&) const = default;
};

// Text of one channel's share of a value at slider position 0..248 ("1F00" for red at 248).
std::string Channel_Text(Channel channel, int sliderPosition);
// Digit-wise hex sum of three channel texts; missing or non-hex characters count 0.
std::string Sum_Channel_Texts(std::string_view red, std::string_view green, std::string_view blue);
// Slider positions for a colour text. Hex digits of either case are read; any text that is not
// exactly four hex digits gives nullopt (callers then leave the sliders as they are).
std::optional<SliderPositions> Invert_Color(std::string_view colourText);
// Removes blanks from hexSt (in place) and gives the decimal text of the rest read as one hex
// number (digits of either case); "" for an empty rest, for any other character, or for more
// than 15 digits.
std::string Hex_To_Decimal_Text(std::string& hexSt);
// Preview behind the composed colour: the slider positions themselves as intensities.
Rgb8 Preview_Colour(SliderPositions positions);

// True for a colour text: exactly four hex digits of either case.
bool Is_Colour_Text(std::string_view text);
// The colour of pasted text: four hex digits of either case, or "#RRGGBB" taken to the nearest
// levels; surrounding blanks are ignored; nullopt for anything else.
std::optional<Colour15> Pasted_Colour(std::string_view text);
// True when black text on `background` (sRGB) has more contrast than white text, by the
// relative luminance of the sRGB standard.
bool Black_Text_Reads_Better(Rgb8 background);

} // namespace vt
