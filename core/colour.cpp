#include "colour.h"

#include "hextext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vt {

namespace {

constexpr int kMaxDecimalDigits = 15; // hex digits that fit a 64-bit sum without overflow

// Slider positions per unit of the number a channel's hex pair writes (red level, twice the
// green level, four times the blue level).
constexpr int kRedStep = kSliderStep;
constexpr int kGreenStep = 4;
constexpr int kBlueStep = 2;

constexpr char kUpperDigits[] = "0123456789ABCDEF";
// Low digit of the blue channel's pair as the blue channel text keeps it ("A" and "B" go up).
constexpr char kBlueLowDigit[] = "0000444488CCCCCC";

// Nearest whole number of num / den, a half going to the even neighbour.
int Round_Half_Even(int num, int den) {
    const int q = num / den;
    const int twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && q % 2 != 0))
        return q + 1;
    return q;
}

std::string Upper_Hex(unsigned value) {
    std::string text;
    do {
        text.insert(text.begin(), kUpperDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

int Digit_At(std::string_view text, std::size_t index) {
    if (index >= text.size())
        return 0;
    return Hex_Digit_Value(text[index]).value_or(0);
}

} // namespace

std::string Channel_Text(Channel channel, int sliderPosition) {
    const int s = std::clamp(sliderPosition, 0, kSliderMax);
    const int step = channel == Channel::Red     ? kRedStep
                     : channel == Channel::Green ? kGreenStep
                                                 : kBlueStep;
    const std::string pair = Hex_Pair(static_cast<std::uint8_t>(Round_Half_Even(s, step)));
    const char high = pair[0];
    int low = *Hex_Digit_Value(pair[1]);
    switch (channel) {
    case Channel::Red:
        return {high, pair[1], '0', '0'};
    case Channel::Green:
        low &= ~1; // bit 0 of the pair's low digit holds no green level
        return {kUpperDigits[low], '0', '0', high};
    case Channel::Blue:
        return {'0', '0', high, kBlueLowDigit[low]};
    }
    return "0000";
}

std::string Sum_Channel_Texts(std::string_view red, std::string_view green, std::string_view blue) {
    std::string text;
    for (std::size_t p = 0; p < kColourDigits; ++p) {
        int sum = 0;
        for (std::string_view t : {red, green, blue}) {
            // The last digit is the text's last character, whatever its length.
            const std::size_t index = p + 1 == kColourDigits && !t.empty() ? t.size() - 1 : p;
            sum += Digit_At(t, index);
        }
        text += Upper_Hex(static_cast<unsigned>(sum));
    }
    return text;
}

std::optional<SliderPositions> Invert_Color(std::string_view colourText) {
    const auto colour = Colour15::From_Text(colourText);
    if (!colour)
        return std::nullopt;
    // A set top bit pushes blue past the end of its slider, where it stays.
    return SliderPositions{kSliderStep * colour->red, kSliderStep * colour->green,
                           colour->topBit ? kSliderMax : kSliderStep * colour->blue};
}

std::string Hex_To_Decimal_Text(std::string& hexSt) {
    std::erase(hexSt, ' ');
    if (hexSt.empty() || hexSt.size() > kMaxDecimalDigits)
        return {};
    std::uint64_t sum = 0;
    for (char c : hexSt) {
        const auto value = Hex_Digit_Value(c);
        if (!value)
            return {};
        sum = sum * 16 + static_cast<std::uint64_t>(*value);
    }
    return std::to_string(sum);
}

Rgb8 Preview_Colour(SliderPositions positions) {
    return {positions.red, positions.green, positions.blue};
}

bool Is_Colour_Text(std::string_view text) {
    return Colour15::From_Text(text).has_value();
}

std::optional<Colour15> Pasted_Colour(std::string_view text) {
    text = Trim_Blanks(text, " \t\r\n");
    if (const auto colour = Colour15::From_Text(text))
        return colour;
    constexpr std::size_t kRgbLength = 7; // "#RRGGBB"
    if (text.size() != kRgbLength || text[0] != '#')
        return std::nullopt;
    int channel[3] = {};
    for (int i = 0; i < 3; ++i) {
        const auto high = Hex_Digit_Value(text[std::size_t(1 + 2 * i)]);
        const auto low = Hex_Digit_Value(text[std::size_t(2 + 2 * i)]);
        if (!high || !low)
            return std::nullopt;
        channel[i] = *high * 16 + *low;
    }
    return Colour15::From_Rgb8({channel[0], channel[1], channel[2]});
}

bool Black_Text_Reads_Better(Rgb8 background) {
    const auto linear = [](int intensity) {
        const double c = std::clamp(intensity, 0, 255) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(background.r) + 0.7152 * linear(background.g) +
                             0.0722 * linear(background.b);
    // Contrast ratios (L1 + 0.05) / (L2 + 0.05) against black (L 0) and white (L 1).
    return (luminance + 0.05) / 0.05 > 1.05 / (luminance + 0.05);
}

} // namespace vt
