/*
 * Checks how a patch file is described: the palettes and classes it changes, their old and new
 * values, and how far a given image already holds them. The fixture writes two images that differ
 * in two known places. Two of the tests make a patch from the pair and describe it, without an
 * image or against several variants of the original. The last test covers files that give no
 * description and how the result tells the reasons apart.
 */
#include "patchinfo.h"

#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::Poke;
using test::Read_File;
using test::TempDir;
using test::Write_File;

// A sample image, a copy with Italy's kit 2 slot 1 and Boca Junior's AWAY class changed, and the
// PPF 3.0 patch between them.
class PatchInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Make_Sample_Image(a_));
        original_ = Read_File(a_);
        modified_ = original_;
        Poke(modified_, expected::Kit_Pos(10, 2), {0x1F, 0x00});
        Poke(modified_, expected::Away_Pos(94), {0xE0, 0x7F});
        Write_File(b_, modified_);
    }
    // The undo flag also picks the file name, so a test can hold both kinds of patch at once.
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    std::string Patch(bool undo) {
        const std::string out = dir_.file(undo ? "undo.ppf" : "plain.ppf");
        EXPECT_TRUE(Make_Patch(a_, b_, out, {.description = "Kits", .undo = undo}).status);
        return out;
    }
    // A null imageBytes means no image. On failure an empty PatchInfo comes back, so callers check
    // sizes before they index into the lists.
    PatchInfo Describe(const std::string& patch, const Bytes* imageBytes) {
        Image image;
        if (imageBytes) {
            Write_File(dir_.file("image.bin"), *imageBytes);
            EXPECT_TRUE(
                image.Open_Image(dir_.file("image.bin"), OpenMode::MustExist, Access::ReadOnly));
        }
        DescribedPatch d = Describe_Patch_File(patch, imageBytes ? &image : nullptr);
        EXPECT_TRUE(d.info) << d.info.error();
        return d.info ? *d.info : PatchInfo{};
    }

    // Must stay ahead of a_ and b_, whose initializers call dir_.file().
    TempDir dir_;
    std::string a_ = dir_.file("a.bin"), b_ = dir_.file("b.bin");
    Bytes original_, modified_;
};

TEST_F(PatchInfoTest, WithoutAnImageOldValuesComeFromUndoDataOrAreUnknown) {
    const PatchInfo undo = Describe(Patch(true), nullptr);
    EXPECT_EQ(undo.format, "ppf3");
    EXPECT_EQ(undo.description, "Kits");
    EXPECT_FALSE(undo.state.has_value());
    ASSERT_EQ(undo.changes.palettes.size(), 1u);
    EXPECT_EQ(undo.changes.palettes[0].team, 10);
    EXPECT_EQ(undo.changes.palettes[0].kit, 2);
    EXPECT_EQ(undo.changes.palettes[0].now, "1F00");
    ASSERT_TRUE(undo.changes.palettes[0].old.has_value());
    ASSERT_EQ(undo.changes.classes.size(), 1u);
    EXPECT_EQ(undo.changes.classes[0].now, "Celeste");
    EXPECT_EQ(undo.changes.otherBytes, 0u); // the sectors' new check bytes are told apart

    const PatchInfo plain = Describe(Patch(false), nullptr);
    ASSERT_EQ(plain.changes.palettes.size(), 1u);
    EXPECT_FALSE(plain.changes.palettes[0].old.has_value());
}

TEST_F(PatchInfoTest, TheStateAgainstAnImage) {
    const std::string patch = Patch(true);
    Bytes half = original_;
    // Only the first of the patch's two edits is present, so one change is still to be made and
    // the count is 1.
    Poke(half, expected::Kit_Pos(10, 2), {0x1F, 0x00});
    Bytes other = original_;
    other[0x9320 + 5] ^= 0xFF; // inside the block the patch checks
    struct Case {
        const char* name;
        const Bytes* image;
        PatchState state;
        std::size_t changes;
    } cases[] = {{"original", &original_, PatchState::Applicable, 2},
                 {"modified", &modified_, PatchState::Applied, 0},
                 {"half", &half, PatchState::PartlyApplied, 1},
                 {"other", &other, PatchState::OtherImage, 2}};
    for (const Case& c : cases) {
        const PatchInfo info = Describe(patch, c.image);
        ASSERT_TRUE(info.state.has_value()) << c.name;
        // Compared by name so that a failure prints readable states.
        EXPECT_EQ(State_Name(*info.state), State_Name(c.state)) << c.name;
        EXPECT_EQ(info.changes.count(), c.changes) << c.name;
    }
}

TEST_F(PatchInfoTest, WhatIsNoPatchIsToldApartFromWhatCannotBeRead) {
    Write_File(dir_.file("text.ppf"), std::string("not a patch at all"));
    const DescribedPatch text = Describe_Patch_File(dir_.file("text.ppf"), nullptr);
    EXPECT_FALSE(text.info);
    EXPECT_FALSE(text.unreadable);
    const DescribedPatch missing = Describe_Patch_File(dir_.file("missing.ppf"), nullptr);
    EXPECT_FALSE(missing.info);
    EXPECT_TRUE(missing.unreadable);
}

} // namespace
} // namespace vt
