/*
 * Checks how Patch_Changes compares a patch with an image opened read-only: the state it reports,
 * the palette slots it lists and the bytes it says would follow. Each table case puts four bytes
 * at one kit's slots 3 and 4 in an otherwise zero scratch image, builds a Patch from its records
 * and compares the report. The expected bytes are worked out separately, by laying the records
 * over the held bytes. A last test covers two refusals.
 */
#include "patchchanges.h"

#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

using test::TempDir;
using test::Write_File;

// 0-based offset of slot `slot` of kit `kit` of 2D team `team`.
std::uint64_t Slot_Offset(int team, int kit, int slot) {
    // Kit_Pos counts from 1, hence the - 1. Slots also count from 1 and take two bytes each, so
    // slot 3 lies 4 bytes past the kit's start and slot 4 lies 6.
    return std::uint64_t(expected::Kit_Pos(team, kit) - 1 + 2 * (slot - 1));
}

struct FitCase {
    const char* name;
    std::vector<PatchRecord> records;
    Bytes held; // what the image holds at Italy's kit 1 slots 3 and 4 (4 bytes)
    PatchFit fit;
    std::vector<std::string> changed; // "slot:new" of the palette changes listed
};

class PatchChangesFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(PatchChangesFit, MergesRecordsAndTellsTheState) {
    const FitCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("image.bin");
    Bytes bytes(test::kScratchImageBytes, 0);
    std::copy(c.held.begin(), c.held.end(), bytes.begin() + std::ptrdiff_t(Slot_Offset(10, 1, 3)));
    Write_File(path, bytes);
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly));
    Patch patch;
    patch.records = c.records;
    // The flag belongs to the whole patch and undo bytes to a record, so a single record with undo
    // bytes sets it.
    for (const PatchRecord& r : c.records)
        patch.hasUndo = patch.hasUndo || !r.undo.empty();
    const auto changes = Patch_Changes(image, PatchFile(patch));
    ASSERT_TRUE(changes) << changes.error();
    EXPECT_EQ(changes->fit, c.fit);
    std::vector<std::string> changed;
    for (const PaletteChange& p : changes->report.palettes) {
        EXPECT_EQ(p.team, 10);
        EXPECT_EQ(p.kit, 1);
        changed.push_back(std::to_string(p.slot) + ":" + p.now);
    }
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(changes->report.otherBytes, 0u);
    // The side after reads through the merged records.
    const auto after = changes->after(Slot_Offset(10, 1, 3), 4);
    ASSERT_TRUE(after && after->has_value());
    Bytes expectedAfter = c.held;
    // Records are laid down in table order, so a later one overwrites an earlier one. In the
    // overlapping case 1F 00 11 at slot 3, then 7C 22 one byte on, leaves 1F 7C 22 00.
    for (const PatchRecord& r : c.records)
        for (std::size_t i = 0; i < r.data.size(); ++i)
            expectedAfter[std::size_t(r.offset + i - Slot_Offset(10, 1, 3))] = r.data[i];
    EXPECT_EQ(**after, expectedAfter);
}

const std::uint64_t kSlot3 = Slot_Offset(10, 1, 3), kSlot4 = Slot_Offset(10, 1, 4);

INSTANTIATE_TEST_SUITE_P(
    States, PatchChangesFit,
    ::testing::Values(
        FitCase{"applicable",
                {{kSlot3, {0x1F, 0x00}, {}}},
                {0, 0, 0, 0},
                PatchFit::Applicable,
                {"3:1F00"}},
        FitCase{"applied", {{kSlot3, {0x1F, 0x00}, {}}}, {0x1F, 0, 0, 0}, PatchFit::Applied, {}},
        FitCase{"partly applied",
                {{kSlot3, {0x1F, 0x00}, {}}, {kSlot4, {0xE0, 0x03}, {}}},
                {0x1F, 0, 0, 0},
                PatchFit::PartlyApplied,
                {"4:E003"}},
        // Slot 4 is written with its own undo value: holding it says nothing.
        FitCase{"undo equal to new",
                {{kSlot3, {0x1F, 0x00}, {0x00, 0x00}}, {kSlot4, {0xE0, 0x03}, {0xE0, 0x03}}},
                {0, 0, 0xE0, 0x03},
                PatchFit::Applicable,
                {"3:1F00"}},
        // A later record wins where two overlap.
        FitCase{"overlapping records",
                {{kSlot3, {0x1F, 0x00, 0x11}, {}}, {kSlot3 + 1, {0x7C, 0x22}, {}}},
                {0, 0, 0, 0},
                PatchFit::Applicable,
                {"3:1F7C", "4:2200"}}),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest takes only letters, digits and underscores in a case name, so "partly
        // applied" becomes "partly_applied".
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(PatchChanges, RefusesRecordsPastTheImageAndTooManyBytes) {
    TempDir dir;
    const std::string path = dir.file("image.bin");
    Write_File(path, Bytes(4096, 0));
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly));
    Patch past;
    // Byte 4095 is the image's last, so the second data byte falls outside it.
    past.records.push_back({4095, {1, 2}, {}});
    const auto outside = Patch_Changes(image, PatchFile(past));
    ASSERT_FALSE(outside);
    EXPECT_NE(outside.error().find("esce dall'immagine"), std::string::npos) << outside.error();

    Patch many;
    const Bytes run(kPpfMaxRecord, 1);
    // The <= adds one record more than the quotient, which puts the sum above the limit even when
    // the division is exact.
    for (std::uint64_t n = 0; n <= kPatchChangesMaxBytes / kPpfMaxRecord; ++n)
        many.records.push_back({0, run, {}});
    const auto large = Patch_Changes(image, PatchFile(many));
    ASSERT_FALSE(large);
    EXPECT_NE(large.error().find("troppi"), std::string::npos) << large.error();
}

} // namespace
} // namespace vt
