#include "teams.h"

#include "expected.h"
#include "hextext.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace vt {
namespace {

using test::Poke;
using test::TempDir;
using test::Write_File;

using expected::kSplitPos1;
using expected::kSplitPos2;
using expected::kTeamRows;
using expected::TeamRow;

// Every team with a name location; the split name has none.
std::vector<TeamRow> Located_Rows() {
    std::vector<TeamRow> rows;
    std::copy_if(kTeamRows.begin(), kTeamRows.end(), std::back_inserter(rows),
                 [](const TeamRow& row) { return row.offset != 0; });
    return rows;
}

class NameLocations : public ::testing::TestWithParam<TeamRow> {};

TEST_P(NameLocations, BothListsGiveTheTableEntry) {
    const TeamRow row = GetParam();
    const auto at3d = Name_Location(TeamList::List3D, row.index3d);
    ASSERT_TRUE(at3d);
    EXPECT_EQ(at3d->offset, row.offset);
    EXPECT_EQ(at3d->length, row.length3d);
    EXPECT_EQ((at3d->offset - 1) % 4, 0) << "names start on a 4-byte grid";

    if (row.index2d < 0)
        return;
    const auto at2d = Name_Location(TeamList::List2D, row.index2d);
    ASSERT_TRUE(at2d);
    EXPECT_EQ(at2d->offset, row.offset);
    EXPECT_EQ(at2d->length, row.length2d);
    EXPECT_EQ(Team_3D_From_2D(row.index2d), row.index3d);
    EXPECT_EQ(Team_Names(TeamList::List2D)[static_cast<std::size_t>(row.index2d)],
              Team_Names(TeamList::List3D)[static_cast<std::size_t>(row.index3d)]);
}

INSTANTIATE_TEST_SUITE_P(EveryTeam, NameLocations, ::testing::ValuesIn(Located_Rows()));

TEST(NameLocationsNoEntry, TwoPiecesAndIdsOutsideTheListHaveNone) {
    for (int id : {4, -1, 86, 200})
        EXPECT_FALSE(Name_Location(TeamList::List2D, id)) << id;
    for (int id : {4, -1, 95})
        EXPECT_FALSE(Name_Location(TeamList::List3D, id)) << id;
    EXPECT_EQ(Team_3D_From_2D(-1), -1);
    EXPECT_EQ(Team_3D_From_2D(86), -1);
}

TEST(TeamLists, OrderAndLookup) {
    const auto list2d = Team_Names(TeamList::List2D);
    const auto list3d = Team_Names(TeamList::List3D);
    ASSERT_EQ(list2d.size(), 86u);
    ASSERT_EQ(list3d.size(), 95u);
    EXPECT_EQ(list2d[0], "Ireland");
    EXPECT_EQ(list2d[4], "Portugal");
    EXPECT_EQ(list2d[54], "Manchester");
    EXPECT_EQ(list3d[54], "Euro AllStars");
    EXPECT_EQ(list3d[62], "Classic Argentina");
    EXPECT_EQ(list3d[94], "Boca Junior");
    EXPECT_EQ(std::set<std::string_view>(list3d.begin(), list3d.end()).size(), 95u);

    EXPECT_EQ(Find_Team(TeamList::List2D, "boca junior"), 85);
    EXPECT_EQ(Find_Team(TeamList::List3D, "BOCA JUNIOR"), 94);
    EXPECT_EQ(Find_Team(TeamList::List2D, "Euro AllStars"), -1);
    EXPECT_EQ(Find_Team(TeamList::List3D, "Euro AllStars"), 54);
    EXPECT_EQ(Find_Team(TeamList::List2D, "Boca"), -1);
    EXPECT_EQ(Find_Team(TeamList::List2D, "Boca Junior "), -1);
    EXPECT_EQ(Find_Team(TeamList::List2D, ""), -1);
}

TEST(TeamLists, ClosestNamesToOneThatIsNoTeam) {
    using Names = std::vector<std::string_view>;
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "boca"), Names{"Boca Junior"});
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "itlay"), Names{"Italy"});          // letters swapped
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "Manchster"), Names{"Manchester"}); // one left out
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "portu"), Names{"Portugal"}); // listed twice, once
    EXPECT_EQ(Closest_Teams(TeamList::List3D, "classic argentna"), Names{"Classic Argentina"});
    // Beginnings first, then names that hold the text; at most three.
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "monaco"), (Names{"Monaco", "Bayer Monaco"}));
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "a").size(), 3u);
    EXPECT_EQ(Closest_Teams(TeamList::List2D, "a", 5).size(), 5u);
    EXPECT_TRUE(Closest_Teams(TeamList::List2D, "Atlantide").empty());
    EXPECT_TRUE(Closest_Teams(TeamList::List2D, "").empty());
    EXPECT_TRUE(Closest_Teams(TeamList::List2D, std::string(100000, 'x')).empty());
}

struct CodeCase {
    const char* fullWidthCode;
    const char* charCode;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << '"' << c.fullWidthCode << '"';
}

class FullWidthCodec : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FullWidthCodec, GivesCharacterCode) {
    EXPECT_EQ(std::to_string(Full_Width_Char_Code(GetParam().fullWidthCode)), GetParam().charCode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullWidthCodec,
    ::testing::Values(CodeCase{"82 60", "65"}, CodeCase{"82 6A", "75"}, CodeCase{"82 79", "90"},
                      CodeCase{"82 81", "97"}, CodeCase{"82 8A", "106"}, CodeCase{"82 9A", "122"},
                      CodeCase{"81 44", "46"}, CodeCase{"20 20", "32"}, CodeCase{"82 80", "32"},
                      CodeCase{"82 9a", "32"}, CodeCase{"82 5F", "32"}, CodeCase{"82 9B", "32"},
                      CodeCase{"82 4F", "32"}, CodeCase{"82", "32"}, CodeCase{"00", "32"},
                      CodeCase{"", "32"}, CodeCase{"8260", "32"}, CodeCase{"82 60 ", "32"}));

TEST(FullWidthCodecWhole, EveryLetter) {
    for (int k = 0; k < 26; ++k) {
        EXPECT_EQ(Full_Width_Char_Code("82 " + Hex_Pair(static_cast<std::uint8_t>(0x60 + k))),
                  'A' + k);
        EXPECT_EQ(Full_Width_Char_Code("82 " + Hex_Pair(static_cast<std::uint8_t>(0x81 + k))),
                  'a' + k);
    }
}

struct RunCase {
    Bytes stored;
    const char* shown;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << '"' << c.shown << '"';
}

class NameDisplay : public ::testing::TestWithParam<RunCase> {};

TEST_P(NameDisplay, DecodesAsShown) {
    EXPECT_EQ(Decode_Name_Run(GetParam().stored), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NameDisplay,
    ::testing::Values(
        RunCase{{0x82, 0x68, 0x82, 0x73, 0x82, 0x60, 0x82, 0x6B, 0x82, 0x78}, "ITALY"},
        // one blank byte: doubled, then the next letter falls back on the grid
        RunCase{{0x82, 0x61, 0x82, 0x8F, 0x82, 0x83, 0x82, 0x81, 0x20, 0x82, 0x69}, "Boca J"},
        // odd length without a blank: the lone last pair decodes to a blank
        RunCase{{0x82, 0x61, 0x82, 0x8F, 0x82, 0x83, 0x82, 0x81, 0x82, 0x69, 0x00}, "BocaJ "},
        RunCase{{0x20, 0x82, 0x60, 0x82, 0x61}, " AB"},
        // only the first blank byte is doubled
        RunCase{{0x82, 0x60, 0x20, 0x82, 0x61, 0x20, 0x82, 0x62}, "A B  "},
        RunCase{{0x82, 0x6F, 0x81, 0x44, 0x82, 0x72, 0x81, 0x44}, "P.S."},
        RunCase{{0x00, 0x00, 0x00, 0x00}, "  "}, RunCase{{}, ""}));

class NameImage : public ::testing::Test {
  protected:
    void SetUp() override {
        Bytes content(test::kScratchImageBytes, 0);
        // "Boca J" with a trailing byte that only the 2D length reaches
        Poke(content, kTeamRows[94].offset,
             {0x82, 0x61, 0x82, 0x8F, 0x82, 0x83, 0x82, 0x81, 0x20, 0x82, 0x69});
        // the split name: "Po" in the first piece, "rtu" in the second
        Poke(content, kSplitPos1, {0x82, 0x6F, 0x82, 0x8F});
        Poke(content, kSplitPos2, {0x82, 0x92, 0x82, 0x94, 0x82, 0x95});
        Poke(content, kTeamRows[54].offset, {0x82, 0x64, 0x20, 0x82, 0x60});
        Write_File(path, content);
        ASSERT_TRUE(image.Open_Image(path).ok);
    }
    TempDir dir;
    std::string path = dir.file("names.bin");
    Image image;
};

TEST_F(NameImage, SplitNameReadsBothPiecesInOrder) {
    EXPECT_EQ(Show_Team_Name(image, 4, TeamList::List2D), "Portu");
    EXPECT_EQ(Show_Team_Name(image, 4, TeamList::List3D), "Portu");
}

TEST_F(NameImage, LastTeamDiffersOnlyByTheStoredLength) {
    EXPECT_EQ(Show_Team_Name(image, 85, TeamList::List2D), "Boca J");
    // ten bytes end inside the last character: the lone first byte shows as a blank
    EXPECT_EQ(Show_Team_Name(image, 94, TeamList::List3D), "Boca  ");
}

TEST_F(NameImage, ListDecidesWhichTeamAnIndexNames) {
    EXPECT_EQ(Show_Team_Name(image, 54, TeamList::List3D).substr(0, 3), "E A");
    EXPECT_EQ(Show_Team_Name(image, 54, TeamList::List2D), "     "); // zero bytes of Manchester
}

TEST_F(NameImage, NoTeamShowsNothing) {
    EXPECT_EQ(Show_Team_Name(image, -1, TeamList::List2D), "");
    EXPECT_EQ(Show_Team_Name(image, 86, TeamList::List2D), "");
    EXPECT_EQ(Show_Team_Name(image, 95, TeamList::List3D), "");
}

} // namespace
} // namespace vt
