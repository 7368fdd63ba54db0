// Palette files: each format's exact bytes, the round trip into another team's kit keeping each
// slot's top bit, and refusal of files with another count of colours or a malformed line.

#include "testfiles.h"

#include "palette.h"
#include "palettefile.h"
#include "sample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

using test::Read_File;
using test::TempDir;
using test::Text;
using test::Write_File;

KitColours Spread() {
    KitColours kit{};
    for (int i = 0; i < 15; ++i) // every level appears, top bit on every third slot
        kit[std::size_t(i)] = Colour15::From_Levels(2 * i, 31 - 2 * i, (7 * i) % 32, i % 3 == 0);
    return kit;
}

TEST(PaletteFile, ChannelsGoOutAsTheSwatchesShowThemAndComeBackToTheirLevel) {
    for (int level = 0; level <= 31; ++level)
        EXPECT_EQ(Level_Of_Channel(Level_To_8bit(level)), level);
    // round(v * 31 / 255), not the nearest of the 32 shown values.
    EXPECT_EQ(Level_Of_Channel(29), 4);
    EXPECT_EQ(Level_Of_Channel(251), 31);
    EXPECT_EQ(Level_Of_Channel(4), 0);
}

TEST(PaletteFile, EachRowOfTheTableIsFoundByItsFormatAndItsExtension) {
    for (const PaletteFormatRow& row : Palette_Formats()) {
        EXPECT_EQ(&Palette_Format_Row(row.format), &row);
        EXPECT_EQ(Palette_Format_Of("a/kit." + std::string(row.extension)), row.format);
    }
    EXPECT_EQ(Palette_Formats_Text(&PaletteFormatRow::extension, ".", ", ", " o "),
              ".gpl, .pal o .act");
    EXPECT_EQ(Palette_Formats_Text(&PaletteFormatRow::name, "", ", ", " e "), "GIMP, JASC e Adobe");
    EXPECT_FALSE(Palette_Format_Of("kit.gpl/x"));
}

TEST(PaletteFile, EachFormatsBytes) {
    KitColours kit{};
    kit[0] = Colour15::From_Levels(31, 31, 31, true);
    kit[1] = Colour15::From_Levels(1, 16, 0);
    const auto text = [&](PaletteFormat f) {
        const Bytes b = Encode_Palette(f, kit, "Italy, 2^ Divisa");
        return std::string(b.begin(), b.end());
    };
    const std::string gpl = text(PaletteFormat::Gpl);
    EXPECT_TRUE(gpl.starts_with("GIMP Palette\nName: Italy, 2^ Divisa\nColumns: 15\n#\n"
                                "255 255 255\tcontorno di colletto, maglia e pantaloncini\n8 132 "
                                "0\tfascia in cima alle maniche\n"))
        << gpl;
    EXPECT_TRUE(gpl.ends_with("0 0 0\tdavanti della maglia\n")) << gpl;
    EXPECT_TRUE(text(PaletteFormat::Pal)
                    .starts_with("JASC-PAL\r\n0100\r\n15\r\n255 255 255\r\n8 132 0\r\n"));
    const Bytes act = Encode_Palette(PaletteFormat::Act, kit, "");
    ASSERT_EQ(act.size(), 772u);
    EXPECT_EQ(Bytes(act.begin(), act.begin() + 6), (Bytes{255, 255, 255, 8, 132, 0}));
    EXPECT_EQ(Bytes(act.begin() + 45, act.begin() + 768), Bytes(723, 0));
    EXPECT_EQ(Bytes(act.begin() + 768, act.end()), (Bytes{0x00, 0x0F, 0xFF, 0xFF}));
}

class PaletteRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(PaletteRoundTrip, IntoAnotherTeamGivesTheSameLevelsAndKeepsItsTopBits) {
    TempDir dir;
    const std::string image = dir.file("sample.bin");
    ASSERT_TRUE(Make_Sample_Image(image));
    const std::string file = dir.file("kit." + GetParam());
    ASSERT_TRUE(Write_Palette_File(file, Spread(), "x"));
    const auto read = Read_Palette_File(file);
    ASSERT_TRUE(read) << read.error();

    Image open;
    ASSERT_TRUE(open.Open_Image(image, OpenMode::MustExist).ok);
    // The other team's top bits: the opposite of the exported ones.
    KitColours target = Spread();
    for (Colour15& c : target)
        c = Colour15::From_Levels(3, 3, 3, !c.topBit);
    ASSERT_TRUE(Save_Kit_Palette(open, 40, 2, Kit_Slot_Text(target)));
    const auto current = Read_Kit_Colours(open, 40, 2);
    ASSERT_TRUE(current);
    ASSERT_TRUE(Save_Kit_Palette(open, 40, 2, Kit_Slot_Text(Kit_From_Palette(*read, *current))));
    const auto saved = Read_Kit_Colours(open, 40, 2);
    ASSERT_TRUE(saved);
    for (std::size_t i = 0; i < 15; ++i) {
        const Colour15 want = Spread()[i];
        EXPECT_EQ((*saved)[i], Colour15::From_Levels(want.red, want.green, want.blue, !want.topBit))
            << "slot " << i + 1;
    }
}

// Every format of the table, and one extension in capitals.
std::vector<std::string> Round_Trip_Extensions() {
    std::vector<std::string> out{"GPL"};
    for (const PaletteFormatRow& row : Palette_Formats())
        out.emplace_back(row.extension);
    return out;
}
INSTANTIATE_TEST_SUITE_P(Formats, PaletteRoundTrip, ::testing::ValuesIn(Round_Trip_Extensions()));

struct BadPalette {
    std::string name;
    PaletteFormat format;
    Bytes bytes;
    std::string says;
};
void PrintTo(const BadPalette& c, std::ostream* os) {
    *os << c.name;
}

std::string Lines(int count, std::string_view end) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "1 2 3" + std::string(end);
    return out;
}

class BadPaletteFile : public ::testing::TestWithParam<BadPalette> {};

TEST_P(BadPaletteFile, IsRefused) {
    const auto read = Parse_Palette(GetParam().format, GetParam().bytes);
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find(GetParam().says), std::string::npos) << read.error();
}

Bytes Act(std::size_t size, std::uint16_t count) {
    Bytes b(size, 7);
    if (size == 772) {
        b[768] = std::uint8_t(count >> 8);
        b[769] = std::uint8_t(count);
    }
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPaletteFile,
    ::testing::Values(
        BadPalette{"gplNoMagic", PaletteFormat::Gpl, Text(Lines(15, "\n")), "GIMP Palette"},
        // The line is quoted without what could drive a terminal.
        BadPalette{"gplBadLineQuoted", PaletteFormat::Gpl, Text("GIMP Palette\n1 2 \x1b[2J\n"),
                   "non valida: \"1 2 ?[2J\""},
        BadPalette{"gpl14", PaletteFormat::Gpl, Text("GIMP Palette\n" + Lines(14, "\n")),
                   "14 colori"},
        BadPalette{"gpl16", PaletteFormat::Gpl, Text("GIMP Palette\n" + Lines(16, "\n")),
                   "16 colori"},
        BadPalette{"gplChannelOver255", PaletteFormat::Gpl,
                   Text("GIMP Palette\n256 0 0 x\n" + Lines(14, "\n")), "Riga 2"},
        BadPalette{"gplTwoChannels", PaletteFormat::Gpl,
                   Text("GIMP Palette\n" + Lines(3, "\n") + "1 2\n" + Lines(11, "\n")), "Riga 5"},
        BadPalette{"palCount16", PaletteFormat::Pal,
                   Text("JASC-PAL\r\n0100\r\n16\r\n" + Lines(16, "\r\n")), "16 colori"},
        BadPalette{"palFewerLines", PaletteFormat::Pal,
                   Text("JASC-PAL\r\n0100\r\n15\r\n" + Lines(14, "\r\n")), "ne ha 14"},
        BadPalette{"palVersion", PaletteFormat::Pal,
                   Text("JASC-PAL\r\n0200\r\n15\r\n" + Lines(15, "\r\n")), "0100"},
        BadPalette{"palWord", PaletteFormat::Pal,
                   Text("JASC-PAL\r\n0100\r\n15\r\n" + Lines(14, "\r\n") + "1 2 3 4\r\n"),
                   "Riga 18"},
        BadPalette{"actCount16", PaletteFormat::Act, Act(772, 16), "16 colori"},
        BadPalette{"actSize", PaletteFormat::Act, Act(770, 15), "770"}),
    [](const auto& info) { return info.param.name; });

TEST(PaletteFile, AnActWithoutCountIsItsFirstFifteenColours) {
    Bytes act(768, 0);
    act[42] = 10;
    act[45] = 99; // the sixteenth colour is not ours
    const auto read = Parse_Palette(PaletteFormat::Act, act);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ((*read)[14], (Rgb8{10, 0, 0}));
    const auto lf =
        Parse_Palette(PaletteFormat::Pal, Text("JASC-PAL\n0100\n15\n" + Lines(15, "\n")));
    ASSERT_TRUE(lf) << lf.error();
}

TEST(PaletteFile, AFileThatCannotBeReadIsToldApartFromABadOne) {
    TempDir dir;
    const auto missing = Read_Palette_File(dir.file("none.gpl"));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("Impossibile aprire"), std::string::npos) << missing.error();
    Write_File(dir.file("bad.gpl"), std::string("hello"));
    const auto bad = Read_Palette_File(dir.file("bad.gpl"));
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("Non è una tavolozza GIMP"), std::string::npos) << bad.error();
    EXPECT_FALSE(Read_Palette_File(dir.file("x.png")));
}

} // namespace
} // namespace vt

namespace vt {
// Files written before slots were named by zone name them "Colore N": both read the same.
TEST(PaletteFile, GplNamesOfEitherKindRead) {
    for (const bool byZone : {true, false}) {
        std::string text = "GIMP Palette\nName: x\n#\n";
        for (int slot = 1; slot <= 15; ++slot)
            text += std::to_string(slot) + " 0 255\t" +
                    (byZone ? std::string(Zone_Name(slot)) : "Colore " + std::to_string(slot)) +
                    "\n";
        const auto palette = Parse_Palette(PaletteFormat::Gpl, Bytes(text.begin(), text.end()));
        ASSERT_TRUE(palette) << palette.error();
        EXPECT_EQ((*palette)[14].r, 15);
        EXPECT_EQ((*palette)[14].b, 255);
    }
}
} // namespace vt
