#include "changes.h"
#include "teamimport.h"
#include "teamsource.h"

#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

using test::Poke;
using test::Read_File;
using test::TempDir;
using test::Write_File;

// Reads one side from bytes held in memory.
SideReader From(const Bytes& bytes) {
    return [&bytes](std::uint64_t offset, std::size_t count) -> Result<std::optional<Bytes>> {
        return std::optional<Bytes>(Bytes(bytes.begin() + std::ptrdiff_t(offset),
                                          bytes.begin() + std::ptrdiff_t(offset + count)));
    };
}

// Every stretch where the two differ, in order.
ChangeReport Collect(const Bytes& a, const Bytes& b, SideReader before) {
    ChangeCollector collector(std::move(before), From(b), a.size());
    for (std::size_t i = 0; i < a.size();) {
        if (a[i] == b[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < a.size() && a[j] != b[j])
            ++j;
        EXPECT_TRUE(collector.Add(i, j - i));
        i = j;
    }
    auto report = collector.Finish();
    EXPECT_TRUE(report) << report.error();
    return report ? *report : ChangeReport{};
}

std::string Compact_Hex_Of(const Bytes& bytes, std::size_t at) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = at; i < at + 2; ++i)
        text += {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
    return text;
}

class Changes : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string path = dir_.file("a.bin");
        ASSERT_TRUE(Make_Sample_Image(path));
        a_ = Read_File(path);
        b_ = a_;
    }
    TempDir dir_;
    Bytes a_, b_;
};

TEST_F(Changes, EachFieldIsNamedInGameTerms) {
    using namespace expected;
    Poke(b_, Kit_Pos(10, 2) + 2 * 2, {0x1F, 0x00}); // Italy, kit 2, slot 3
    Poke(b_, Kit_Pos(85, 1) + 2 * 14 + 1, {0x55});  // last team, kit 1, slot 15: one byte
    Poke(b_, Away_Pos(94), {0xE0, 0x7F});           // Celeste
    Poke(b_, Home_Pos(94), {0x12, 0x34});           // none of the eight classes
    Poke(b_, kSplitPos2 + 1, {0x82});               // the name stored in two pieces
    const ChangeReport r = Collect(a_, b_, From(a_));

    ASSERT_EQ(r.palettes.size(), 2u);
    EXPECT_EQ(r.palettes[0].team, 10);
    EXPECT_EQ(r.palettes[0].kit, 2);
    EXPECT_EQ(r.palettes[0].slot, 3);
    EXPECT_EQ(r.palettes[0].now, "1F00");
    const std::size_t at = std::size_t(Kit_Pos(10, 2) + 4 - 1);
    EXPECT_EQ(r.palettes[0].old, Compact_Hex_Of(a_, at));
    EXPECT_EQ(r.palettes[1].team, 85);
    EXPECT_EQ(r.palettes[1].slot, 15);

    ASSERT_EQ(r.classes.size(), 2u);
    EXPECT_EQ(r.classes[0].side, ClassSide::Home);
    EXPECT_EQ(r.classes[0].now, "1234");
    EXPECT_EQ(r.classes[1].side, ClassSide::Away);
    EXPECT_EQ(r.classes[1].now, "Celeste");

    // One stored name, reported for each list that has it.
    ASSERT_EQ(r.names.size(), 2u);
    EXPECT_EQ(r.names[0].list, TeamList::List2D);
    EXPECT_EQ(r.names[1].list, TeamList::List3D);
    EXPECT_EQ(r.names[0].team, 4);
    EXPECT_NE(r.names[0].old, r.names[0].now);
    EXPECT_EQ(r.otherBytes, 0u);
    EXPECT_TRUE(r.checkByteSectors.empty());
}

TEST_F(Changes, TheLastTeamsLongerTwoDimensionalNameIsItsOwn) {
    const expected::TeamRow& last = expected::kTeamRows.back();
    ASSERT_EQ(last.length2d, last.length3d + 1);
    Poke(b_, last.offset + last.length3d, {0x41});
    const ChangeReport r = Collect(a_, b_, From(a_));
    ASSERT_EQ(r.names.size(), 1u);
    EXPECT_EQ(r.names[0].list, TeamList::List2D);
    EXPECT_EQ(r.names[0].team, expected::kTeams2D - 1);
}

TEST_F(Changes, CheckBytesAndOtherBytesAreToldApart) {
    constexpr std::size_t kSector = 2352;
    b_[5 * kSector + kSector - 1] ^= 0xFF; // only the check bytes of sector 5
    b_[7 * kSector + 100] ^= 0xFF;         // user data of no field, and its check bytes
    b_[7 * kSector + kSector - 1] ^= 0xFF;
    const std::size_t palette = std::size_t(expected::Kit_Pos(0, 1) - 1);
    b_[palette] ^= 0xFF; // a field: its sector's check bytes are the field's business
    b_[(palette / kSector) * kSector + kSector - 1] ^= 0xFF;
    const ChangeReport r = Collect(a_, b_, From(a_));
    EXPECT_EQ(r.checkByteSectors, std::vector<std::uint64_t>{5});
    EXPECT_EQ(r.otherBytes, 1u);
    EXPECT_EQ(r.otherSectors, std::vector<std::uint64_t>{7});
    EXPECT_EQ(r.palettes.size(), 1u);
}

TEST_F(Changes, WithoutTheOldSideTheOldValueIsUnknown) {
    Poke(b_, expected::Kit_Pos(3, 1), {0x00, 0x7C});
    auto unknown = [](std::uint64_t, std::size_t) -> Result<std::optional<Bytes>> {
        return std::optional<Bytes>();
    };
    const ChangeReport r = Collect(a_, b_, unknown);
    ASSERT_EQ(r.palettes.size(), 1u);
    EXPECT_FALSE(r.palettes[0].old.has_value());
    EXPECT_EQ(r.palettes[0].now, "007C");
}

TEST_F(Changes, DiffOfTwoImagesMatchesTheStretchesAndRefusesOtherSizes) {
    Poke(b_, expected::Home_Pos(10), {0x21, 0x04});
    b_[600 * 2352 + 40] ^= 1;
    Write_File(dir_.file("a.bin"), a_);
    Write_File(dir_.file("b.bin"), b_);
    Image a, b;
    ASSERT_TRUE(a.Open_Image(dir_.file("a.bin"), OpenMode::MustExist, Access::ReadOnly));
    ASSERT_TRUE(b.Open_Image(dir_.file("b.bin"), OpenMode::MustExist, Access::ReadOnly));
    auto report = Diff_Images(a, b);
    ASSERT_TRUE(report) << report.error();
    ASSERT_EQ(report->classes.size(), 1u);
    EXPECT_EQ(report->classes[0].now, "Nero");
    EXPECT_EQ(report->otherSectors, std::vector<std::uint64_t>{600});

    b_.pop_back();
    Write_File(dir_.file("c.bin"), b_);
    Image c;
    ASSERT_TRUE(c.Open_Image(dir_.file("c.bin"), OpenMode::MustExist, Access::ReadOnly));
    EXPECT_FALSE(Diff_Images(a, c));
}

// A patch's side is the image with its changes laid over it, wherever a read begins and ends, and
// what it changes is what a diff with the patched image finds.
TEST_F(Changes, APatchSideIsTheImageWithItsChanges) {
    const ImagePos kit = expected::Kit_Pos(10, 1);
    const std::vector<ByteRun> runs = {{kit, {0x1F, 0x00, 0x11}},
                                       {kit + 6, {0xE0, 0x03, 0x22, 0x33, 0x44}},
                                       {kit + 12, {0x7C}},
                                       {expected::Home_Pos(10), {0x21, 0x04}}};
    Bytes patched = a_;
    for (const ByteRun& run : runs)
        Poke(patched, run.position, run.bytes);
    Write_File(dir_.file("a.bin"), a_);
    Write_File(dir_.file("b.bin"), patched);
    Image a, b;
    ASSERT_TRUE(a.Open_Image(dir_.file("a.bin"), OpenMode::MustExist, Access::ReadOnly));
    ASSERT_TRUE(b.Open_Image(dir_.file("b.bin"), OpenMode::MustExist, Access::ReadOnly));
    const TeamSource source = TeamSource::Of_Patch(runs);
    const SideReader side = source.Side(a);
    const std::uint64_t from = std::uint64_t(kit - 1) - 4;
    for (std::uint64_t offset = from; offset < from + 24; ++offset)
        for (std::size_t count = 1; count <= 20; ++count) {
            auto read = side(offset, count);
            ASSERT_TRUE(read && read->has_value());
            EXPECT_EQ(**read, Bytes(patched.begin() + std::ptrdiff_t(offset),
                                    patched.begin() + std::ptrdiff_t(offset + count)))
                << offset << " " << count;
        }

    auto changes = source.Changes(a);
    auto diff = Diff_Images(a, b);
    ASSERT_TRUE(changes && diff);
    ASSERT_EQ(changes->palettes.size(), diff->palettes.size());
    for (std::size_t i = 0; i < diff->palettes.size(); ++i)
        EXPECT_EQ(changes->palettes[i].now, diff->palettes[i].now) << i;
    ASSERT_EQ(changes->classes.size(), 1u);
    EXPECT_EQ(changes->classes[0].now, "Nero");
    // Out of order, as a team import gives them, they mean the same.
    const std::vector<ByteRun> shuffled = {runs[3], runs[1], runs[0], runs[2]};
    auto unordered = Changes_Of_Runs(a, shuffled);
    ASSERT_TRUE(unordered);
    EXPECT_EQ(unordered->palettes.size(), diff->palettes.size());
}

} // namespace
} // namespace vt
