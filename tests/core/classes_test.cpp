#include "classes.h"

#include "colour.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace vt {
namespace {

using test::Poke;
using test::Read_File;
using test::TempDir;
using test::Write_File;

struct ClassCase {
    const char* name;
    const char* code;
    Colour15 levels;
};

void PrintTo(const ClassCase& c, std::ostream* os) {
    *os << c.name;
}

class ColourClasses : public ::testing::TestWithParam<ClassCase> {};

// Read as a colour value, each class code is the colour its name says.
TEST_P(ColourClasses, CodeNameAndColour) {
    const ClassCase c = GetParam();
    EXPECT_EQ(Class_Name_For_Code(c.code), std::optional<std::string_view>(c.name));
    const int index = Find_Class(c.name);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Colour_Classes()[static_cast<std::size_t>(index)].code, c.code);
    EXPECT_EQ(Colour15::From_Text(c.code), c.levels);
    const std::string code = c.code;
    EXPECT_EQ(Class_Code_Bytes(code),
              (Bytes{static_cast<std::uint8_t>(std::stoi(code.substr(0, 2), nullptr, 16)),
                     static_cast<std::uint8_t>(std::stoi(code.substr(2), nullptr, 16))}));
}

INSTANTIATE_TEST_SUITE_P(Eight, ColourClasses,
                         ::testing::Values(ClassCase{"Bianco", "FF7F", {31, 31, 31}},
                                           ClassCase{"Nero", "2104", {1, 1, 1}},
                                           ClassCase{"Verde", "E003", {0, 31, 0}},
                                           ClassCase{"Giallo", "FF03", {31, 31, 0}},
                                           ClassCase{"Rosso", "1F00", {31, 0, 0}},
                                           ClassCase{"Blu", "007C", {0, 0, 31}},
                                           ClassCase{"Celeste", "E07F", {0, 31, 31}},
                                           ClassCase{"Violetto", "1F7C", {31, 0, 31}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ColourClassTable, OptionOrderAndStems) {
    const char* names[] = {"Bianco", "Nero", "Verde",   "Giallo",
                           "Rosso",  "Blu",  "Celeste", "Violetto"};
    const char* stems[] = {"Bc", "Nr", "Vr", "Gl", "Rs", "Bl", "Cs", "Vl"};
    for (std::size_t i = 0; i < kClassCount; ++i) {
        EXPECT_EQ(Colour_Classes()[i].name, names[i]);
        EXPECT_EQ(Colour_Classes()[i].stem, stems[i]);
    }
}

TEST(ClassLookup, UnknownCodesAndNames) {
    EXPECT_FALSE(Class_Name_For_Code("0000"));
    EXPECT_FALSE(Class_Name_For_Code("7FFF")); // "Bianco" with its bytes swapped
    EXPECT_FALSE(Class_Name_For_Code("ff7f")); // the comparison is exact
    EXPECT_FALSE(Class_Name_For_Code(""));
    EXPECT_EQ(Find_Class("bianco"), 0);
    EXPECT_EQ(Find_Class("VIOLETTO"), 7);
    EXPECT_EQ(Find_Class("Grigio"), -1);
    EXPECT_EQ(Find_Class("Blu "), -1);
}

TEST(ClashGroups, ExactlyTheClassesOfOneGroupClash) {
    const std::set<std::set<std::string_view>> groups{
        {"Bianco", "Giallo", "Celeste"}, {"Rosso", "Violetto"}, {"Blu", "Nero"}, {"Verde"}};
    const auto group_of = [&](std::string_view name) {
        for (const auto& g : groups)
            if (g.count(name))
                return g;
        return std::set<std::string_view>{};
    };
    for (int a = 0; a < kClassCount; ++a) {
        for (int b = 0; b < kClassCount; ++b) {
            const auto nameA = Colour_Classes()[static_cast<std::size_t>(a)].name;
            const auto nameB = Colour_Classes()[static_cast<std::size_t>(b)].name;
            EXPECT_EQ(Classes_Clash(a, b), group_of(nameA).count(nameB) == 1)
                << nameA << " " << nameB;
        }
    }
    EXPECT_FALSE(Classes_Clash(-1, 0));
    EXPECT_FALSE(Classes_Clash(0, 8));
    EXPECT_EQ(Clash_Group_Name(Colour_Classes()[0].group), "light");
    EXPECT_EQ(Clash_Group_Name(ClashGroup::Dark), "dark");
    EXPECT_EQ(Clash_Group_Name(ClashGroup::Green), "green");
    EXPECT_EQ(Clash_Group_Name(ClashGroup::Red), "red");
}

TEST(ClassEntries, Positions) {
    const std::pair<int, std::pair<ImagePos, ImagePos>> cases[] = {
        {0, {2296909, 2297165}}, {54, {2297017, 2297273}}, {94, {2297097, 2297353}}};
    for (const auto& [team, positions] : cases) {
        EXPECT_EQ(Home_Class_Pos(team), positions.first) << team;
        EXPECT_EQ(Away_Class_Pos(team), positions.second) << team;
    }
}

class ClassImage : public ::testing::Test {
  protected:
    void SetUp() override {
        content.assign(test::kScratchImageBytes, 0);
        for (int team = 0; team < 95; ++team) {
            Poke(content, Home_Class_Pos(team), {0x11, static_cast<std::uint8_t>(team)});
            Poke(content, Away_Class_Pos(team), {0x22, static_cast<std::uint8_t>(team)});
        }
        Poke(content, Home_Class_Pos(7), {0xFF, 0x7F});
        Poke(content, Away_Class_Pos(7), {0x00, 0x7C});
        Write_File(path, content);
        ASSERT_TRUE(image.Open_Image(path).ok);
    }
    TempDir dir;
    std::string path = dir.file("classes.bin");
    Bytes content;
    Image image;
};

TEST_F(ClassImage, StoredCodesOfATeam) {
    const StoredClasses stored = Read_Classes(image, 7);
    ASSERT_TRUE(stored.status);
    EXPECT_EQ(stored.homeCode, "FF7F");
    EXPECT_EQ(stored.awayCode, "007C");
    EXPECT_EQ(stored.got, 4u);
    EXPECT_EQ(Class_Name_For_Code(stored.homeCode), "Bianco");
    EXPECT_EQ(Class_Name_For_Code(stored.awayCode), "Blu");

    const StoredClasses last = Read_Classes(image, 94);
    EXPECT_EQ(last.homeCode, "115E");
    EXPECT_EQ(last.awayCode, "225E");
    EXPECT_FALSE(Read_Classes(image, 95).status);
    EXPECT_FALSE(Read_Classes(image, -1).status);
}

TEST_F(ClassImage, SaveWritesExactlyFourBytes) {
    struct Case {
        int team;
        const char* home;
        const char* away;
        Bytes homeBytes, awayBytes;
    };
    const Case cases[] = {{0, "1F00", "FF7F", {0x1F, 0x00}, {0xFF, 0x7F}},
                          {94, "2104", "E07F", {0x21, 0x04}, {0xE0, 0x7F}},
                          {94, "2104", "E07F", {0x21, 0x04}, {0xE0, 0x7F}}}; // twice: same bytes
    for (const Case& c : cases) {
        ASSERT_TRUE(Save_Classes(image, c.team, c.home, c.away));
        Poke(content, Home_Class_Pos(c.team), c.homeBytes);
        Poke(content, Away_Class_Pos(c.team), c.awayBytes);
        EXPECT_EQ(Read_File(path), content) << c.team;
        const StoredClasses stored = Read_Classes(image, c.team);
        EXPECT_EQ(stored.homeCode, c.home);
        EXPECT_EQ(stored.awayCode, c.away);
    }
}

TEST_F(ClassImage, RefusedSavesWriteNothing) {
    EXPECT_FALSE(Save_Classes(image, 95, "FF7F", "007C"));
    EXPECT_FALSE(Save_Classes(image, -1, "FF7F", "007C"));
    EXPECT_FALSE(Save_Classes(image, 0, "FF7F00", "007C")); // would spill into team 1's entry
    EXPECT_FALSE(Save_Classes(image, 0, "FF7F", "7C"));
    EXPECT_FALSE(Save_Classes(image, 0, "FF7F", "ZZ00"));
    EXPECT_EQ(Read_File(path), content);
}

} // namespace
} // namespace vt
