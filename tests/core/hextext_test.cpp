#include "hextext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace vt {
namespace {

TEST(HexText, EveryByteIsTwoUpperCaseDigits) {
    for (int b = 0; b < 256; ++b) {
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02X", b);
        EXPECT_EQ(Hex_Pair(static_cast<std::uint8_t>(b)), expected) << b;
    }
}

TEST(HexText, RunForms) {
    const std::vector<std::uint8_t> run{0x05, 0xAB};
    EXPECT_EQ(Spaced_Hex(run), "05 AB ");
    EXPECT_EQ(Compact_Hex(run), "05AB");
    const std::vector<std::uint8_t> name{0x82, 0x60, 0x20};
    EXPECT_EQ(Spaced_Hex(name), "82 60 20 ");
    EXPECT_EQ(Spaced_Hex({}), "");
    EXPECT_EQ(Compact_Hex({}), "");
}

TEST(HexText, DigitValueOverEveryCharacter) {
    const std::string digits = "0123456789ABCDEF";
    const std::string lower = "0123456789abcdef";
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        const auto value = Hex_Digit_Value(ch);
        const auto upperAt = digits.find(ch);
        const auto lowerAt = lower.find(ch);
        if (upperAt != std::string::npos)
            EXPECT_EQ(value, static_cast<int>(upperAt)) << c;
        else if (lowerAt != std::string::npos)
            EXPECT_EQ(value, static_cast<int>(lowerAt)) << c;
        else
            EXPECT_FALSE(value.has_value()) << c;
    }
}

TEST(HexText, OnlyAsciiLettersChangeCase) {
    // '@' '[' '`' '{' border the letters; 0xC9 is a Latin-1 capital, left alone in any locale.
    EXPECT_EQ(Ascii_Case("@AZ[`az{\xC9", Case::Lower), "@az[`az{\xC9");
    EXPECT_EQ(Ascii_Case("@AZ[`az{\xE9", Case::Upper), "@AZ[`AZ{\xE9");
}

} // namespace
} // namespace vt
