#include "sector_check.h"
#include "testfiles.h"

#include "classes.h"
#include "colour.h"
#include "image.h"
#include "palette.h"
#include "sample.h"
#include "sector.h"
#include "teams.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vt {
namespace {

using test::Read_File;
using test::TempDir;

class SampleImage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        ASSERT_TRUE(Make_Sample_Image(Path()).ok);
        bytes_ = new Bytes(Read_File(Path()));
    }
    static void TearDownTestSuite() {
        delete bytes_;
        delete dir_;
    }
    static std::string Path() { return dir_->file("sample.bin"); }
    static const Bytes& Bytes_() { return *bytes_; }

    void SetUp() override { ASSERT_TRUE(image_.Open_Image(Path(), OpenMode::MustExist).ok); }

    Image image_;

  private:
    static inline TempDir* dir_ = nullptr;
    static inline Bytes* bytes_ = nullptr;
};

TEST_F(SampleImage, EverySectorIsAValidForm1SectorWithItsAddress) {
    const VerifyReport r = Verify_Image(image_);
    ASSERT_TRUE(r.status.ok) << r.status.error;
    EXPECT_EQ(r.sectors, kSampleSectors);
    EXPECT_EQ(r.form1, kSampleSectors);
    EXPECT_EQ(r.noEdc, 0u);
    EXPECT_EQ(r.trailingBytes, 0u);
    EXPECT_TRUE(r.damaged.empty());

    const auto bcd = [](unsigned v) { return std::uint8_t((v / 10) << 4 | (v % 10)); };
    for (std::uint64_t s = 0; s < kSampleSectors; ++s) {
        const std::span<const std::uint8_t> sector(&Bytes_()[s * kSectorSize], kSectorSize);
        ASSERT_TRUE(testing::Independently_Valid(sector)) << "sector " << s;
        const unsigned frames = unsigned(s) + kLeadInFrames;
        ASSERT_EQ(sector[12], bcd(frames / 4500)) << s;
        ASSERT_EQ(sector[13], bcd(frames / 75 % 60)) << s;
        ASSERT_EQ(sector[14], bcd(frames % 75)) << s;
        ASSERT_EQ(sector[18] & 0x20, 0) << s;
    }
}

TEST_F(SampleImage, SameBytesEveryTime) {
    TempDir dir;
    ASSERT_TRUE(Make_Sample_Image(dir.file("again.bin")).ok);
    EXPECT_TRUE(Read_File(dir.file("again.bin")) == Bytes_());
}

struct ShownName {
    TeamList list;
    int team;
    const char* shown;
};

class SampleNames : public SampleImage, public ::testing::WithParamInterface<ShownName> {};

TEST_P(SampleNames, NameDisplayShowsTheStoredName) {
    const ShownName& n = GetParam();
    EXPECT_EQ(Show_Team_Name(image_, n.team, n.list), n.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Teams, SampleNames,
    ::testing::Values(ShownName{TeamList::List2D, 10, "ITALY"},
                      ShownName{TeamList::List2D, 0, "IRELAND"},
                      ShownName{TeamList::List2D, 4, "PORTU"}, // two pieces, two sectors
                      ShownName{TeamList::List2D, 35, "S. AF"},
                      ShownName{TeamList::List2D, 67, "P.S.G. "},
                      ShownName{TeamList::List2D, 85, "BOCA J"}, // eleven bytes with the blank
                      ShownName{TeamList::List3D, 94, "BOCA  "}, // the same place, ten bytes
                      ShownName{TeamList::List3D, 54, "EURO ALLS"},
                      ShownName{TeamList::List3D, 56, "CLASSIC ENGLA"},
                      ShownName{TeamList::List3D, 63, "MANCH"}));

TEST_F(SampleImage, EveryTeamShowsItsOwnListTextInCapitals) {
    for (TeamList list : {TeamList::List2D, TeamList::List3D}) {
        const auto names = Team_Names(list);
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string shown = Show_Team_Name(image_, int(i), list);
            std::string expected;
            for (char c : names[i])
                if (c != ' ')
                    expected += char(std::toupper(static_cast<unsigned char>(c)));
            std::erase(shown, ' ');
            ASSERT_FALSE(shown.empty()) << names[i];
            EXPECT_EQ(expected.substr(0, shown.size()), shown) << names[i];
        }
    }
}

TEST_F(SampleImage, EveryTeamHasTwoClassesThatDoNotClash) {
    for (int team = 0; team < kTeams3D; ++team) {
        const StoredClasses c = Read_Classes(image_, team);
        ASSERT_TRUE(c.status.ok);
        const auto home = Class_Name_For_Code(c.homeCode);
        const auto away = Class_Name_For_Code(c.awayCode);
        ASSERT_TRUE(home && away) << team << ": " << c.homeCode << " " << c.awayCode;
        EXPECT_FALSE(Classes_Clash(Find_Class(*home), Find_Class(*away))) << team;
    }
    EXPECT_EQ(Read_Classes(image_, 0).homeCode, "E003");  // Verde
    EXPECT_EQ(Read_Classes(image_, 12).awayCode, "2104"); // Nero
}

TEST_F(SampleImage, EveryKitIsAFewPlainColours) {
    for (int team = 0; team < kTeams2D; ++team) {
        const PaletteBlock block = Read_Palette_Block(image_, team);
        ASSERT_TRUE(block.status.ok);
        EXPECT_NE(block.kit1Text, block.kit2Text) << team;
        for (const std::string& kit : {block.kit1Text, block.kit2Text}) {
            std::set<std::string> colours;
            for (int slot = 0; slot < kSlots; ++slot) {
                const std::string text = kit.substr(std::size_t(4 * slot), 4);
                const auto levels = Colour15::From_Text(text);
                ASSERT_TRUE(levels && !levels->topBit) << team << " " << text;
                colours.insert(text);
            }
            EXPECT_TRUE(colours.size() == 2 || colours.size() == 3)
                << team << " " << kit; // main, second, details
            EXPECT_NE(kit.substr(56, 4), kit.substr(40, 4)) << "shirt front and shorts";
        }
    }
    const PaletteBlock italy = Read_Palette_Block(image_, 10);
    EXPECT_EQ(italy.kit1Text.substr(56, 4), Colour15::From_Levels(3, 8, 26).text()); // blue shirt
    EXPECT_EQ(italy.kit1Text.substr(40, 4), "FF7F");                                 // white shorts
}

// Positions of the bytes that differ between two files of the same size.
std::vector<std::size_t> Differences(const Bytes& a, const Bytes& b) {
    std::vector<std::size_t> d;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            d.push_back(i);
    return d;
}

bool In_Check_Bytes_Of(std::size_t offset, std::size_t sector) {
    return offset / kSectorSize == sector &&
           offset % kSectorSize >= Sector_Layout(SectorKind::Mode2Form1).checkBegin;
}

TEST(SampleSaves, KeepTheImageValidAndChangeOnlyNamedAndCheckBytes) {
    TempDir dir;
    const std::string path = dir.file("sample.bin");
    ASSERT_TRUE(Make_Sample_Image(path).ok);
    const Bytes before = Read_File(path);
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);

    // Kit 2 of team 30 ends on the last user data byte of its sector; team 94's classes.
    const std::string kit(60, 'A');
    ASSERT_TRUE(Save_Kit_Palette(image, 30, 2, kit).ok);
    ASSERT_TRUE(Save_Classes(image, 94, "1F00", "FF7F").ok);
    const VerifyReport r = Verify_Image(image);
    EXPECT_TRUE(r.damaged.empty());

    const Bytes after = Read_File(path);
    const std::size_t kitAt = std::size_t(Kit_Pos(30, 2) - 1);
    const std::size_t homeAt = std::size_t(Home_Class_Pos(94) - 1);
    const std::size_t awayAt = std::size_t(Away_Class_Pos(94) - 1);
    for (std::size_t i : Differences(before, after)) {
        const bool named = (i >= kitAt && i < kitAt + 30) || (i >= homeAt && i < homeAt + 2) ||
                           (i >= awayAt && i < awayAt + 2);
        EXPECT_TRUE(named || In_Check_Bytes_Of(i, kitAt / kSectorSize) ||
                    In_Check_Bytes_Of(i, homeAt / kSectorSize))
            << "byte " << i;
    }
    for (std::size_t i = kitAt; i < kitAt + 30; ++i)
        EXPECT_EQ(after[i], 0xAA);
    EXPECT_EQ(after[homeAt], 0x1F);
}

TEST(SampleSaves, AByteChangedBehindTheEditorsBackIsFoundAndRepaired) {
    TempDir dir;
    const std::string path = dir.file("sample.bin");
    ASSERT_TRUE(Make_Sample_Image(path).ok);
    Bytes bytes = Read_File(path);
    const std::size_t sector = 1135;
    bytes[sector * kSectorSize + kUserDataOffset + 700] ^= 0x10;
    test::Write_File(path, bytes);
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);

    EXPECT_EQ(Verify_Image(image).damaged, std::vector<std::uint64_t>{sector});
    EXPECT_EQ(Repair_Image(image, false).repaired, std::vector<std::uint64_t>{sector});
    EXPECT_TRUE(Verify_Image(image).damaged.empty());
    const Bytes repaired = Read_File(path);
    EXPECT_TRUE(testing::Independently_Valid(
        std::span(repaired).subspan(sector * kSectorSize, kSectorSize)));
}

TEST(SampleSaves, ACancelledCheckOrRepairSaysSoAndWritesNothing) {
    TempDir dir;
    const std::string path = dir.file("sample.bin");
    ASSERT_TRUE(Make_Sample_Image(path).ok);
    Bytes bytes = Read_File(path);
    bytes[40 * kSectorSize + kUserDataOffset] ^= 0x01;
    test::Write_File(path, bytes);
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    const CancelFlag cancel{true};

    for (unsigned threads : {1u, 0u}) {
        const VerifyReport verified = Verify_Image(image, threads, {}, &cancel);
        EXPECT_TRUE(verified.cancelled);
        EXPECT_FALSE(verified.status.ok);
        EXPECT_TRUE(verified.damaged.empty());
    }
    const RepairReport repaired = Repair_Image(image, false, {}, {}, &cancel);
    EXPECT_TRUE(repaired.cancelled);
    EXPECT_FALSE(repaired.status.ok);
    EXPECT_TRUE(repaired.repaired.empty());
    EXPECT_TRUE(Read_File(path) == bytes);
    const CancelFlag goOn{false};
    EXPECT_EQ(Verify_Image(image, 0, {}, &goOn).damaged, std::vector<std::uint64_t>{40});
}

TEST(SampleSaves, OnAZeroFilledFileOnlyTheNamedBytesChange) {
    TempDir dir;
    const std::string path = dir.file("zeros.bin");
    test::Write_File(path, Bytes(kSampleSectors * kSectorSize, 0));
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    ASSERT_TRUE(Save_Kit_Palette(image, 30, 2, std::string(60, 'A')).ok);
    ASSERT_TRUE(Save_Classes(image, 94, "1F00", "FF7F").ok);
    Bytes expected(kSampleSectors * kSectorSize, 0);
    test::Poke(expected, Kit_Pos(30, 2), Bytes(30, 0xAA));
    test::Poke(expected, Home_Class_Pos(94), {0x1F, 0x00});
    test::Poke(expected, Away_Class_Pos(94), {0xFF, 0x7F});
    EXPECT_TRUE(Read_File(path) == expected);
}

TEST(SampleFile, RefusesToReplaceAFileUnlessAsked) {
    TempDir dir;
    const std::string path = dir.file("taken.bin");
    test::Write_File(path, std::string_view("keep me"));
    const Status refused = Make_Sample_Image(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("esiste"), std::string::npos) << refused.error;
    EXPECT_EQ(Read_File(path), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

    ASSERT_TRUE(Make_Sample_Image(path, kMinSampleSectors, true).ok);
    EXPECT_EQ(Read_File(path).size(), kMinSampleSectors * kSectorSize);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file left behind";
}

TEST(SampleFile, RefusesTooFewSectorsAndMissingFolders) {
    TempDir dir;
    EXPECT_FALSE(Make_Sample_Image(dir.file("short.bin"), kMinSampleSectors - 1).ok);
    EXPECT_FALSE(std::filesystem::exists(dir.file("short.bin")));
    const Status missing = Make_Sample_Image(dir.file("no/such/folder.bin"));
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(missing.error.empty());
}

} // namespace
} // namespace vt
