/*
 * Checks how a patch file is turned into a list of palette, class and name changes, with and
 * without the image it is meant for. The first fixture makes PPF patches on disk and describes
 * them alone or against different images, checking the state and the changes still to be made. The
 * second builds IPS, BPS and VCDIFF patches in memory and checks what can be listed from the patch
 * alone. Positions from the expected tables count from 1, so code that indexes a buffer or writes
 * a patch offset subtracts 1.
 */
#include "patchinfo.h"

#include "vcdiff.h"

#include "beat.h"
#include "expected.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
    // The two edits are the two changes the tests look for: bytes 1F 00 are reported as the colour
    // "1F00", and E0 7F as the class "Celeste". Both files must be on disk before Patch compares
    // them.
    void SetUp() override {
        ASSERT_TRUE(Make_Sample_Image(a_));
        original_ = Read_File(a_);
        modified_ = original_;
        Poke(modified_, expected::Kit_Pos(10, 2), {0x1F, 0x00});
        Poke(modified_, expected::Away_Pos(94), {0xE0, 0x7F});
        Write_File(b_, modified_);
    }
    // The undo flag also picks the file name, so one test can hold a patch of each kind; a second
    // call with the same flag writes over the first.
    std::string Patch(bool undo) {
        const std::string out = dir_.file(undo ? "undo.ppf" : "plain.ppf");
        EXPECT_TRUE(Make_Patch(a_, b_, out, {.description = "Kits", .undo = undo}).status);
        return out;
    }
    // A null imageBytes describes the patch on its own. Otherwise the bytes are written to
    // image.bin, afresh on each call, so a test can try one patch against several images in turn.
    PatchInfo Describe(const std::string& patch, const Bytes* imageBytes) {
        Image image;
        if (imageBytes) {
            Write_File(dir_.file("image.bin"), *imageBytes);
            EXPECT_TRUE(
                image.Open_Image(dir_.file("image.bin"), OpenMode::MustExist, Access::ReadOnly));
        }
        DescribedPatch d = Describe_Patch_File(patch, imageBytes ? &image : nullptr);
        // GoogleTest's ASSERT macros return without a value and so cannot be used in a function
        // that returns one. A failure is recorded here and an empty PatchInfo returned, which the
        // callers' own checks then judge.
        EXPECT_TRUE(d.info) << d.info.error();
        return d.info ? *d.info : PatchInfo{};
    }

    // dir_ has to be declared before a_ and b_: members are initialised in order of declaration,
    // and both initialisers call dir_.file.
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

    // Without undo data the patch holds the new bytes alone: the palette change is still found,
    // but its old value stays unknown.
    const PatchInfo plain = Describe(Patch(false), nullptr);
    ASSERT_EQ(plain.changes.palettes.size(), 1u);
    EXPECT_FALSE(plain.changes.palettes[0].old.has_value());
}

TEST_F(PatchInfoTest, TheStateAgainstAnImage) {
    const std::string patch = Patch(true);
    // Only the palette edit is made, so the class change is the one left to report.
    Bytes half = original_;
    Poke(half, expected::Kit_Pos(10, 2), {0x1F, 0x00});
    Bytes other = original_;
    // XOR with 0xFF changes the byte whatever it held. Both edited fields keep their original
    // values, so the two changes are still counted although the image is judged to be another one.
    other[0x9320 + 5] ^= 0xFF; // inside the block the patch checks
    // The count is of what the patch would still change in that image, not of what it contains: 2
    // on the original, 0 once applied, 1 when half is there.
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
        // Comparing the names rather than the enum values makes a failure print the states in
        // words.
        EXPECT_EQ(State_Name(*info.state), State_Name(c.state)) << c.name;
        EXPECT_EQ(info.changes.count(), c.changes) << c.name;
    }
}

// A file that opens but holds something else leaves unreadable false, while a missing file sets
// it. Both give no info, so the flag is what tells the two apart.
TEST_F(PatchInfoTest, WhatIsNoPatchIsToldApartFromWhatCannotBeRead) {
    Write_File(dir_.file("text.ppf"), std::string("not a patch at all"));
    const DescribedPatch text = Describe_Patch_File(dir_.file("text.ppf"), nullptr);
    EXPECT_FALSE(text.info);
    EXPECT_FALSE(text.unreadable);
    const DescribedPatch missing = Describe_Patch_File(dir_.file("missing.ppf"), nullptr);
    EXPECT_FALSE(missing.info);
    EXPECT_TRUE(missing.unreadable);
}

// ---------------------------------------------------------------------------------------------
// Without the image: the bytes each format states outright, every one taken as written

const expected::TeamRow& Row(const char* text) {
    for (const expected::TeamRow& row : expected::kTeamRows)
        if (std::strcmp(row.text, text) == 0)
            return row;
    // The function returns a reference, so some row must be given even when the text is not found.
    // The failure is already recorded, and the first row merely lets the test run on.
    ADD_FAILURE() << text;
    return expected::kTeamRows[0];
}

// Each change as a line of its own, old values checked unknown.
std::vector<std::string> Lines(const PatchInfo& info) {
    // Lines come out grouped as palettes, classes, names, whatever the order of positions in the
    // image. Expected lists have to follow that grouping: the class line stands last although its
    // bytes lie before those of Italy's kit 2.
    std::vector<std::string> lines;
    for (const PaletteChange& c : info.changes.palettes) {
        EXPECT_FALSE(c.old.has_value());
        lines.push_back("team2d " + std::to_string(c.team) + " kit " + std::to_string(c.kit) +
                        " slot " + std::to_string(c.slot) + ": " + c.now);
    }
    for (const ClassChange& c : info.changes.classes) {
        EXPECT_FALSE(c.old.has_value());
        lines.push_back("team3d " + std::to_string(c.team) +
                        (c.side == ClassSide::Home ? " home: " : " away: ") + c.now);
    }
    for (const NameChange& c : info.changes.names)
        lines.push_back("name " + std::to_string(c.team) + ": " + c.now);
    return lines;
}

// Builds the same text as the palette branch of Lines; the two must be changed together or no
// comparison matches.
std::string Slot(const char* team, int kit, int slot, const char* now) {
    return "team2d " + std::to_string(Row(team).index2d) + " kit " + std::to_string(kit) +
           " slot " + std::to_string(slot) + ": " + now;
}

// Most significant byte first, as IPS stores its numbers: Be(6, 2) gives 00 06.
Bytes Be(std::uint64_t value, int bytes) {
    Bytes out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
    return out;
}

// An IPS record at a 1-based position, plain or a run of `count` times `bytes[0]`.
Bytes Ips_Record(int pos, const Bytes& bytes, int count = 0) {
    // The offset takes three bytes, so it has to stay below 16 MiB. A size of zero marks a run,
    // followed by a two-byte count and one value: count 4 of 0x00 gives 00 00 00 04 00 after the
    // offset.
    Bytes out = Be(std::uint64_t(pos - 1), 3);
    const Bytes size = count ? Bytes{0, 0, std::uint8_t(count >> 8), std::uint8_t(count), bytes[0]}
                             : Be(bytes.size(), 2);
    out.insert(out.end(), size.begin(), size.end());
    if (!count)
        out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The five-byte signature puts the first record at byte 5 of the file, counting from 0, which is
// the number an error about record 1 quotes.
Bytes Ips(std::initializer_list<Bytes> records) {
    Bytes out = {'P', 'A', 'T', 'C', 'H'};
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    out.insert(out.end(), {'E', 'O', 'F'});
    return out;
}

// The sample with three slots of Italy's kit 2 and Boca Junior's AWAY class changed, to values
// that differ from the sample's in every byte and occur nowhere near.
class StatedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Make_Sample_Image(dir_.file("original.bin")));
        original_ = Read_File(dir_.file("original.bin"));
        modified_ = original_;
        Poke(modified_, Kit2_, kSlots_);
        Poke(modified_, Away_, kCeleste_);
        // Every new byte must differ from the one it replaces. An equal byte would be no change,
        // and a patch made by comparing the images could leave it out or copy it, so it would not
        // be stated in full.
        for (std::size_t i = 0; i < kSlots_.size(); ++i)
            ASSERT_NE(original_[std::size_t(Kit2_ - 1) + i], kSlots_[i]);
        for (std::size_t i = 0; i < kCeleste_.size(); ++i)
            ASSERT_NE(original_[std::size_t(Away_ - 1) + i], kCeleste_[i]);
        Write_File(dir_.file("modified.bin"), modified_);
    }
    // Only the patch's bytes are passed in, so there is nothing to judge a state against and it
    // has to be absent.
    static PatchInfo Stated(const Bytes& patch) {
        const auto info = Describe_Stated(Memory_Source(patch));
        EXPECT_TRUE(info) << info.error();
        if (!info)
            return {};
        EXPECT_FALSE(info->state.has_value());
        return *info;
    }
    // Each slot is two bytes printed in file order, so the six bytes of kSlots_ make slots 1 to 3:
    // 13 57, 9B DF, 24 68. The order is the one Lines produces, and tests pick entries by index: 0
    // to 2 are slots, the last is the class.
    std::vector<std::string> All() const {
        return {Slot("Italy", 2, 1, "1357"), Slot("Italy", 2, 2, "9BDF"),
                Slot("Italy", 2, 3, "2468"),
                "team3d " + std::to_string(Row("Boca Junior").index3d) + " away: Celeste"};
    }

    TempDir dir_;
    // The positions are looked up by team name while the fixture is constructed, so they are ready
    // before SetUp pokes them.
    const int Kit2_ = expected::Kit_Pos(Row("Italy").index2d, 2);
    const int Away_ = expected::Away_Pos(Row("Boca Junior").index3d);
    const Bytes kSlots_ = {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68};
    const Bytes kCeleste_ = {0xE0, 0x7F};
    Bytes original_, modified_;
};

TEST_F(StatedTest, EachFormatListsWhatItGivesOutright) {
    // Two bytes a slot put kit 1's position plus 6 at slot 4, so the run of four zero bytes fills
    // slots 4 and 5.
    const int italyKit1 = expected::Kit_Pos(Row("Italy").index2d, 1);
    const std::uint64_t sector = 5, far = std::uint64_t(15) << 20; // bytes
    // Records out of order; a run over two slots; a later record over an earlier one; one in a
    // sector's check bytes alone; one past every field.
    const Bytes ips = Ips({Ips_Record(Away_, kCeleste_), Ips_Record(Kit2_, kSlots_),
                           Ips_Record(italyKit1 + 6, {0x00}, 4), Ips_Record(Kit2_, {0x11, 0x22}),
                           Ips_Record(int(sector * kSectorSize) + 2072 + 1, {1, 2, 3, 4}),
                           Ips_Record(int(far) + 1, {7, 7, 7})});

    // BPS: three slots read from the patch, the class copied from elsewhere in the original,
    // and a target longer than the original by bytes read from the patch.
    const std::size_t longer = 100; // bytes
    // After the signature come the original's size, the target's size and the length of the
    // metadata, zero here. The commands that follow produce the target from start to end.
    Bytes bps = {'B', 'P', 'S', '1'};
    beat::Beat_Int(bps, original_.size());
    beat::Beat_Int(bps, original_.size() + longer);
    beat::Beat_Int(bps, 0);
    std::size_t out = 0;
    // Takes the offset to read up to, not a length, and must be past out: the length is stored
    // less one, so an equal or smaller value would wrap round.
    const auto sourceRead = [&](std::size_t to) {
        beat::Beat_Int(bps, (to - out - 1) << 2 | 0);
        out = to;
    };
    const auto targetRead = [&](const Bytes& bytes) {
        // A command holds the length less one above two bits of command type: six bytes give 5 <<
        // 2 | 1 = 21, followed by the bytes themselves.
        beat::Beat_Int(bps, (bytes.size() - 1) << 2 | 1);
        bps.insert(bps.end(), bytes.begin(), bytes.end());
        out += bytes.size();
    };
    // BPS commands only move forward through the target, so the class must lie before the kit for
    // the sequence below to be valid.
    ASSERT_LT(Away_, Kit2_);
    sourceRead(std::size_t(Away_ - 1));
    beat::Beat_Int(bps, (kCeleste_.size() - 1) << 2 | 2); // SourceCopy from the first bytes
    // The copy's offset is relative, and zero leaves it at the original's first byte. The patch
    // never spells out the copied bytes, so the class is absent from the lines expected of this
    // case. out is advanced by hand because no helper wrote this command.
    beat::Beat_Int(bps, 0);
    out += kCeleste_.size();
    sourceRead(std::size_t(Kit2_ - 1));
    targetRead(kSlots_);
    sourceRead(original_.size());
    targetRead(Bytes(longer, 0x5A));
    beat::Beat_Footer(bps, original_, modified_);

    Bytes ours;
    ASSERT_TRUE(Write_Vcdiff(Memory_Source(original_), Memory_Source(modified_),
                             [&ours](std::span<const std::uint8_t> bytes) {
                                 // Appending gives the same patch however many pieces the writer
                                 // hands over.
                                 ours.insert(ours.end(), bytes.begin(), bytes.end());
                                 return Status::Ok();
                             }));

    // statedOnly is false for IPS, which spells out every byte it writes. It is true for the two
    // formats that can also copy, even for the xdelta case, where all four changes happen to be
    // listed.
    struct Case {
        const char* name;
        const Bytes* patch;
        std::vector<std::string> lines;
        std::vector<std::uint64_t> checkSectors;
        std::uint64_t otherBytes;
        std::vector<std::uint64_t> otherSectors;
        bool statedOnly;
    } cases[] = {
        {"ips",
         &ips,
         {Slot("Italy", 1, 4, "0000"), Slot("Italy", 1, 5, "0000"), Slot("Italy", 2, 1, "1122"),
          Slot("Italy", 2, 2, "9BDF"), Slot("Italy", 2, 3, "2468"), All().back()},
         {sector},
         3,
         {far / kSectorSize},
         false},
        {"bps",
         &bps,
         {All()[0], All()[1], All()[2]},
         {},
         longer,
         {original_.size() / kSectorSize},
         true},
        {"our xdelta", &ours, All(), {}, 0, {}, true},
    };
    for (const Case& c : cases) {
        const PatchInfo info = Stated(*c.patch);
        EXPECT_EQ(Lines(info), c.lines) << c.name;
        EXPECT_EQ(info.changes.checkByteSectors, c.checkSectors) << c.name;
        EXPECT_EQ(info.changes.otherBytes, c.otherBytes) << c.name;
        EXPECT_EQ(info.changes.otherSectors, c.otherSectors) << c.name;
        EXPECT_EQ(info.statedOnly, c.statedOnly) << c.name;
    }
}

TEST_F(StatedTest, Xdelta3sAddsAreListedAndNothingItDidNotChange) {
    if (std::system("command -v xdelta3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3): not judged against it";
    // Running inside the directory lets xdelta3 see bare file names. It stores them in the patch
    // header, which is where the description checked below comes from; full paths would change
    // with each temporary directory.
    ASSERT_EQ(std::system(("cd '" + dir_.path().string() +
                           "' && xdelta3 -e -f -s original.bin modified.bin patch.xdelta")
                              .c_str()),
              0);
    const PatchInfo info = Stated(Read_File(dir_.file("patch.xdelta")));
    EXPECT_EQ(info.format, "xdelta");
    EXPECT_EQ(info.description, "modified.bin//original.bin/");
    EXPECT_TRUE(info.statedOnly);
    // Six bytes found nowhere in the original are added; whatever else it lists is a change.
    const std::vector<std::string> all = All(), lines = Lines(info);
    // Only the three slots are required. The class is two bytes long and may be encoded as a copy,
    // so the second loop allows its line without demanding it.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(std::find(lines.begin(), lines.end(), all[std::size_t(k)]), lines.end())
            << all[std::size_t(k)];
    for (const std::string& line : lines)
        EXPECT_NE(std::find(all.begin(), all.end(), line), all.end()) << line;
}

TEST_F(StatedTest, ADamagedPatchOfEachFormatFailsWithItsReason) {
    Bytes ours;
    ASSERT_TRUE(Write_Vcdiff(Memory_Source(original_), Memory_Source(modified_),
                             [&ours](std::span<const std::uint8_t> bytes) {
                                 ours.insert(ours.end(), bytes.begin(), bytes.end());
                                 return Status::Ok();
                             }));
    Bytes crc = {'B', 'P', 'S', '1'};
    beat::Beat_Int(crc, 10);
    beat::Beat_Int(crc, 10);
    beat::Beat_Int(crc, 0);
    beat::Beat_Int(crc, 9 << 2 | 0);
    beat::Beat_Footer(crc, original_, modified_);
    // This must follow the footer, whose checksum covers the bytes before it. Each size of 10
    // takes one byte after the signature, so index 5 is the target's size.
    crc[5] ^= 1; // the sizes no longer match the patch's own CRC32
    // A byte read from the patch after 3 GiB copied from an original of that size.
    Bytes far = {'B', 'P', 'S', '1'};
    // The patch itself is a few bytes long, because the 3 GiB are only a length in a copy command.
    // The single stated byte then falls at offset 3221225472, past the limit of 2147483648.
    beat::Beat_Int(far, std::uint64_t(3) << 30);
    beat::Beat_Int(far, (std::uint64_t(3) << 30) + 1);
    beat::Beat_Int(far, 0);
    beat::Beat_Int(far, ((std::uint64_t(3) << 30) - 1) << 2 | 0);
    beat::Beat_Int(far, 0 << 2 | 1);
    far.push_back(0x42);
    beat::Beat_Footer(far, original_, modified_);
    Bytes copied = ours;
    // Losing three bytes leaves the window's header promising more than the file holds.
    copied.resize(copied.size() - 3);
    // The IPS cases are read byte by byte: offset 1 and size 9 with one byte present is
    // incomplete, and offset 1, size 0, count 0, value 7 is a run of no length.
    const struct {
        Bytes patch;
        const char* why;
    } cases[] = {
        {Ips({Ips_Record(Kit2_, kSlots_)}), ""}, // the sound one, for contrast
        {Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 9, 1},
         "il record 1 (byte 5 del file) è incompleto"},
        {Bytes{'P', 'A', 'T', 'C', 'H', 0, 0, 1, 0, 0, 0, 0, 7, 'E', 'O', 'F'},
         "ripete un byte zero volte"},
        {crc, "Patch BPS non valida: la sua CRC32 non torna"},
        {far, "La patch scrive oltre i primi 2 GiB"},
        {copied, "Patch xdelta non valida: la finestra 1 va oltre la fine del file"},
        {Bytes{0xD6, 0xC3, 0xC4, 0x00, 0x08}, "l'indicatore dell'intestazione ha bit sconosciuti"},
    };
    for (const auto& c : cases) {
        const auto info = Describe_Stated(Memory_Source(c.patch));
        // A case without a message expects success; any other must fail, with its message found
        // somewhere in the error.
        EXPECT_EQ(info.ok(), *c.why == 0) << c.why;
        if (!info.ok()) {
            EXPECT_NE(info.error().find(c.why), std::string::npos) << info.error();
        }
    }
}

} // namespace
} // namespace vt
