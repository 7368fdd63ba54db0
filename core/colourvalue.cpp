#include "colourvalue.h"

#include "hextext.h"

#include <algorithm>
#include <array>

namespace vt {

namespace {

constexpr int kIntensityMax = 255; // 8-bit screen intensity
constexpr int kGreenShift = 5;
constexpr int kBlueShift = 10;
constexpr int kTopBitShift = 15;
constexpr unsigned kLevelMask = 0x1F;

int Held(int level) {
    return std::clamp(level, 0, kLevelMax);
}

} // namespace

Colour15 Colour15::From_Levels(int red, int green, int blue, bool topBit) {
    return {Held(red), Held(green), Held(blue), topBit};
}

Colour15 Colour15::From_Stored(std::uint16_t value) {
    return {int(value & kLevelMask), int(value >> kGreenShift & kLevelMask),
            int(value >> kBlueShift & kLevelMask), (value >> kTopBitShift) != 0};
}

std::optional<Colour15> Colour15::From_Text(std::string_view text) {
    if (text.size() != std::size_t(kColourDigits))
        return std::nullopt;
    std::array<int, kColourDigits> d{};
    for (std::size_t i = 0; i < d.size(); ++i) {
        const auto value = Hex_Digit_Value(text[i]);
        if (!value)
            return std::nullopt;
        d[i] = *value;
    }
    const unsigned low = unsigned(d[0] << 4 | d[1]);
    const unsigned high = unsigned(d[2] << 4 | d[3]);
    return From_Stored(std::uint16_t(high << 8 | low));
}

Colour15 Colour15::From_Rgb8(Rgb8 rgb, bool topBit) {
    return {Level_Of_Channel(rgb.r), Level_Of_Channel(rgb.g), Level_Of_Channel(rgb.b), topBit};
}

std::uint16_t Colour15::stored() const {
    return std::uint16_t(unsigned(Held(red)) | unsigned(Held(green)) << kGreenShift |
                         unsigned(Held(blue)) << kBlueShift | unsigned(topBit) << kTopBitShift);
}

std::string Colour15::text() const {
    return Hex_Pair(lowByte()) + Hex_Pair(highByte());
}

Rgb8 Colour15::screen() const {
    return {Level_To_8bit(red), Level_To_8bit(green), Level_To_8bit(blue)};
}

int Level_To_8bit(int level) {
    return (Held(level) * kIntensityMax + kLevelMax / 2) / kLevelMax;
}

int Level_Of_Channel(int value) {
    const int v = std::clamp(value, 0, kIntensityMax);
    return (v * kLevelMax + kIntensityMax / 2) / kIntensityMax; // no value falls on a half
}

int Level_From_8bit(int intensity) {
    const int i = std::clamp(intensity, 0, kIntensityMax);
    int best = 0;
    for (int level = 1; level <= kLevelMax; ++level)
        if (std::abs(Level_To_8bit(level) - i) < std::abs(Level_To_8bit(best) - i))
            best = level;
    return best;
}

} // namespace vt
