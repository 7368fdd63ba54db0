#include "colour.h"

#include "hextext.h"

#include <cstdio>

#include <gtest/gtest.h>

namespace vt {
namespace {

struct ChannelCase {
    Channel channel;
    int position;
    const char* text;
};

void PrintTo(const ChannelCase& c, std::ostream* os) {
    const char* names[] = {"red", "green", "blue"};
    *os << names[static_cast<int>(c.channel)] << '_' << c.position;
}

class ChannelTexts : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelTexts, Table) {
    const ChannelCase c = GetParam();
    EXPECT_EQ(Channel_Text(c.channel, c.position), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, ChannelTexts,
    ::testing::Values(
        ChannelCase{Channel::Red, 248, "1F00"}, ChannelCase{Channel::Green, 248, "E003"},
        ChannelCase{Channel::Blue, 248, "007C"}, ChannelCase{Channel::Red, 0, "0000"},
        // halves go to the even neighbour
        ChannelCase{Channel::Red, 4, "0000"}, ChannelCase{Channel::Red, 12, "0200"},
        ChannelCase{Channel::Red, 20, "0200"}, ChannelCase{Channel::Red, 13, "0200"},
        ChannelCase{Channel::Green, 12, "2000"}, ChannelCase{Channel::Green, 8, "2000"},
        ChannelCase{Channel::Green, 4, "0000"}, ChannelCase{Channel::Blue, 4, "0000"},
        // q = 10 is written "0A", whose "A" the blue text raises to "C"
        ChannelCase{Channel::Blue, 20, "000C"}, ChannelCase{Channel::Blue, 8, "0004"},
        ChannelCase{Channel::Blue, 14, "0004"},
        // outside the slider's range the ends count
        ChannelCase{Channel::Red, 300, "1F00"}, ChannelCase{Channel::Blue, -8, "0000"}));

struct ColorCase {
    const char* t5;
    const char* t6;
    const char* t7;
    const char* composed;
};

void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << '"' << c.t5 << "\" \"" << c.t6 << "\" \"" << c.t7 << '"';
}

class ComposedColour : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ComposedColour, DigitWiseSum) {
    const ColorCase c = GetParam();
    EXPECT_EQ(Sum_Channel_Texts(c.t5, c.t6, c.t7), c.composed);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ComposedColour,
    ::testing::Values(ColorCase{"1F00", "E003", "007C", "FF7F"}, ColorCase{"1F00", "", "", "1F00"},
                      ColorCase{"", "", "", "0000"}, ColorCase{"0200", "2000", "000C", "220C"},
                      ColorCase{"1f00", "e003", "007c", "FF7F"}, ColorCase{"X100", "", "", "0100"},
                      // a short text's last character is its fourth digit
                      ColorCase{"12", "", "", "1202"},
                      // sums past 15 lengthen the text
                      ColorCase{"F000", "F000", "F000", "2D000"}));

struct InvertCase {
    const char* text;
    SliderPositions positions;
};

void PrintTo(const InvertCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class InvertColour : public ::testing::TestWithParam<InvertCase> {};

TEST_P(InvertColour, SliderPositions) {
    EXPECT_EQ(Invert_Color(GetParam().text), GetParam().positions) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InvertColour,
    ::testing::Values(InvertCase{"FF7F", {248, 248, 248}}, InvertCase{"FF03", {248, 248, 0}},
                      InvertCase{"E07F", {0, 248, 248}}, InvertCase{"2104", {8, 8, 8}},
                      InvertCase{"0000", {0, 0, 0}}, InvertCase{"1F00", {248, 0, 0}},
                      // top bit set: blue goes to the end of its slider
                      InvertCase{"0080", {0, 0, 248}}, InvertCase{"FFFF", {248, 248, 248}},
                      InvertCase{"ff7f", {248, 248, 248}}));

TEST(InvertColourUndefined, TextThatIsNotFourHexDigitsGivesNothing) {
    for (const char* text : {"", "FF7", "FF7FF", "GG00", " FF7", "FF 7F", "00-1"})
        EXPECT_FALSE(Invert_Color(text).has_value()) << '"' << text << '"';
}

// Every value without the top bit: the slot choice and the sliders give back the caption.
TEST(ColourRoundTrip, EveryFifteenBitValue) {
    for (unsigned value = 0; value < 0x8000; ++value) {
        const std::string text = Hex_Pair(static_cast<std::uint8_t>(value & 0xFF)) +
                                 Hex_Pair(static_cast<std::uint8_t>(value >> 8));
        const auto positions = Invert_Color(text);
        ASSERT_TRUE(positions) << text;
        const std::string back = Sum_Channel_Texts(Channel_Text(Channel::Red, positions->red),
                                                   Channel_Text(Channel::Green, positions->green),
                                                   Channel_Text(Channel::Blue, positions->blue));
        ASSERT_EQ(back, text);

        const int red = static_cast<int>(value & 31), green = static_cast<int>(value >> 5 & 31),
                  blue = static_cast<int>(value >> 10 & 31);
        ASSERT_EQ(Colour15::From_Text(text), (Colour15{red, green, blue, false})) << text;
        ASSERT_EQ(Colour15::From_Stored(std::uint16_t(value)).text(), text);
        ASSERT_EQ(*positions, (SliderPositions{8 * red, 8 * green, 8 * blue})) << text;
        ASSERT_EQ(Colour15::From_Levels(red, green, blue).text(), text);
    }
}

TEST(ColourLevels, TopBitAndBadText) {
    EXPECT_EQ(Colour15::From_Text("0080"), (Colour15{0, 0, 0, true}));
    EXPECT_EQ(Colour15::From_Text("0080")->text(), "0080");
    EXPECT_EQ(Colour15::From_Text("ff7f"), (Colour15{31, 31, 31, false}));
    EXPECT_FALSE(Colour15::From_Text("FF7").has_value());
    EXPECT_FALSE(Colour15::From_Text("FZ7F").has_value());
    // levels outside 0..31 are held at the ends
    EXPECT_EQ(Colour15::From_Levels(40, -1, 31).text(), "1F7C");
}

TEST(Hex_To_Decimal_Text, DecimalTextAndBlanksRemovedInPlace) {
    struct Case {
        std::string in;
        std::string out;
        std::string left;
    };
    const Case cases[] = {
        {"FF7F", "65407", "FF7F"},
        {"0000", "0", "0000"},
        {"FF 7F", "65407", "FF7F"},
        {" F F 8 0 ", "65408", "FF80"},
        {"ffff", "65535", "ffff"},
        {"", "", ""},
        {"   ", "", ""},
        {"FF7G", "", "FF7G"},
        {"FFFFFFFFFFFFFFF", "1152921504606846975", "FFFFFFFFFFFFFFF"},
        {"1000000000000000", "", "1000000000000000"}, // 16 digits: too long to count
    };
    for (const Case& c : cases) {
        std::string hexSt = c.in;
        EXPECT_EQ(Hex_To_Decimal_Text(hexSt), c.out) << '"' << c.in << '"';
        EXPECT_EQ(hexSt, c.left);
    }
}

TEST(Preview, SliderPositionsAreTheIntensities) {
    EXPECT_EQ(Preview_Colour({248, 248, 248}), (Rgb8{248, 248, 248}));
    EXPECT_EQ(Preview_Colour({8, 0, 240}), (Rgb8{8, 0, 240}));
}

TEST(EightBit, LevelsSpanTheFullRangeAndComeBack) {
    EXPECT_EQ(Level_To_8bit(0), 0);
    EXPECT_EQ(Level_To_8bit(31), 255);
    EXPECT_EQ(Level_To_8bit(16), 132);
    int previous = -1;
    for (int level = 0; level <= kLevelMax; ++level) {
        EXPECT_GT(Level_To_8bit(level), previous);
        previous = Level_To_8bit(level);
        EXPECT_EQ(Level_From_8bit(Level_To_8bit(level)), level);
    }
    EXPECT_EQ(Level_From_8bit(248), 30); // 247 is nearer than 255
    EXPECT_EQ(Level_From_8bit(252), 31);
    EXPECT_EQ(Level_From_8bit(4), 0);
    EXPECT_EQ(Level_From_8bit(5), 1);
    EXPECT_EQ(Level_From_8bit(300), 31);
    EXPECT_EQ(Level_From_8bit(-3), 0);
}

TEST(EightBit, ColoursFromOutsideTakeOneRuleAndTheirLevelsComeBack) {
    for (int v = 0; v <= 255; ++v) {
        const Rgb8 grey{v, v, v};
        const int level = Level_Of_Channel(v);
        EXPECT_EQ(Colour15::From_Rgb8(grey), Colour15::From_Levels(level, level, level)) << v;
        char pasted[8];
        std::snprintf(pasted, sizeof pasted, "#%02X%02X%02X", v, v, v);
        EXPECT_EQ(Pasted_Colour(pasted), Colour15::From_Rgb8(grey)) << pasted;
    }
    for (int level = 0; level <= kLevelMax; ++level) {
        EXPECT_EQ(Level_Of_Channel(Level_To_8bit(level)), level);
        const Colour15 colour = Colour15::From_Levels(level, kLevelMax - level, level / 2);
        const Rgb8 screen = colour.screen();
        char pasted[8];
        std::snprintf(pasted, sizeof pasted, "#%02x%02x%02x", screen.r, screen.g, screen.b);
        EXPECT_EQ(Pasted_Colour(pasted), colour) << pasted;
    }
    EXPECT_EQ(Level_Of_Channel(29), 4);
    EXPECT_EQ(Level_From_8bit(29), 3); // the picker's own rule
}

TEST(TextOnColour, BlackWhereItContrastsMore) {
    // Pure red and green take black text (contrast 5.3 and 15.3 against 4.0 and 1.4).
    for (const Rgb8 light : {Rgb8{255, 255, 255}, Rgb8{255, 0, 0}, Rgb8{0, 255, 0},
                             Rgb8{255, 255, 0}, Rgb8{128, 128, 128}, Rgb8{120, 120, 120}})
        EXPECT_TRUE(Black_Text_Reads_Better(light)) << light.r << ',' << light.g << ',' << light.b;
    for (const Rgb8 dark :
         {Rgb8{0, 0, 0}, Rgb8{0, 0, 255}, Rgb8{115, 115, 115}, Rgb8{8, 8, 8}, Rgb8{132, 0, 132}})
        EXPECT_FALSE(Black_Text_Reads_Better(dark)) << dark.r << ',' << dark.g << ',' << dark.b;
}

TEST(PastedColour, HexDigitsOrRgbElseNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"ff7f", "FF7F"},    {" 1F00\n", "1F00"}, {"#FFFFFF", "FF7F"},
        {"#000000", "0000"}, {"#ff0000", "1F00"}, {"#0000FF", "007C"},
        {"#080808", "2104"}, {"#1D1D1D", "8410"}, // 29 is level 4, as in a palette file, not the
                                                  // picker's 3
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Pasted_Colour(text), Colour15::From_Text(expected)) << text;
    for (const char* bad : {"", "   ", "FF7", "FF7F0", "#FFF", "#GG0000", "FFFFFF", "#FF00001"})
        EXPECT_EQ(Pasted_Colour(bad), std::nullopt) << bad;
}

} // namespace
} // namespace vt
