// PPF patches: reading all three versions, making and applying them as journaled saves, and
// refusing before any write whatever is wrong with the patch or the image.

#include "testfiles.h"

#include "journal.h"
#include "palette.h"
#include "ppf.h"
#include "sample.h"
#include "sector.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

using test::Cat;
using test::Read_File;
using test::TempDir;
using test::Text;
using test::Write_File;

// Least significant byte first, as PPF stores its numbers: Le(100, 4) gives 64 00 00 00. It is the
// reverse of the order IPS uses.
Bytes Le(std::uint64_t v, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
    return out;
}

// The header field is exactly 50 bytes: shorter text is padded with spaces, which the reader drops
// again, and longer text would be cut.
Bytes Description(std::string_view s) {
    Bytes out = Text(s);
    out.resize(50, ' ');
    return out;
}

class PpfImages : public ::testing::Test {
  protected:
    // The sample is kept in memory as well, so tests can build edited copies and compare results
    // without touching the original file.
    void SetUp() override {
        ASSERT_TRUE(Make_Sample_Image(original));
        sample = Read_File(original);
    }
    // A copy of the sample with `edits` (position, bytes) written as given.
    std::string Copy(const std::string& name,
                     std::initializer_list<std::pair<ImagePos, Bytes>> edits = {}) {
        // Positions count from 1, while offsets in patches count from 0. Each call starts from the
        // untouched sample and replaces a file of the same name, so a test can use "target.bin"
        // repeatedly.
        Bytes bytes = sample;
        for (const auto& [pos, run] : edits)
            test::Poke(bytes, pos, run);
        const std::string path = dir.file(name);
        Write_File(path, bytes);
        return path;
    }
    // Sectors the edits damage are written as they are, unless told otherwise.
    static ApplyPatchOptions As_Is() {
        // The hand-made edits do not update the sectors' check bytes, and with the default options
        // a patch that would damage a sector is refused.
        ApplyPatchOptions options;
        options.damagedSectors = DamagedSectors::AsIs;
        return options;
    }
    // The image is local, so it is gone before the caller reads the file back. The name is set
    // here for every call, whatever the options passed in, and reappears in the journal as "Patch
    // t.ppf".
    static AppliedPatch Apply(const std::string& path, const Patch& patch,
                              ApplyPatchOptions options = As_Is()) {
        Image image;
        EXPECT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
        options.name = "t.ppf";
        return Apply_Patch(image, patch, options);
    }

    // dir comes before original because original's initialiser uses it.
    TempDir dir;
    std::string original = dir.file("sample.bin");
    Bytes sample;
};

// Covers the whole round trip: make a patch, read it, apply it, take it back with its own undo
// data, then walk the journal that both saves left behind.
TEST_F(PpfImages, MadePatchTurnsACopyIntoTheModifiedImageAndUndoTakesItBack) {
    // A change at the first byte (offset 0), a run longer than a record, one at the very end.
    const std::string modified = Copy(
        "mod.bin", {{1, {0xAA}}, {2667259, Bytes(600, 0x5A)}, {ImagePos(sample.size()), {0x01}}});
    const std::string out = dir.file("p.ppf");
    // A PPF record stores its length in one byte, so the run of 600 is split into 255 + 255 + 90.
    // With the single bytes at either end that makes five records and 602 changed bytes.
    const MadePatch made = Make_Patch(original, modified, out, {"prova", true});
    ASSERT_TRUE(made.status) << made.status.error;
    EXPECT_EQ(made.bytes, 602u);
    EXPECT_EQ(made.records, 5u); // 1 + 600 in three + 1

    auto patch = Read_Ppf(out);
    ASSERT_TRUE(patch) << patch.error();
    EXPECT_EQ(patch->version, 3);
    EXPECT_EQ(patch->description, "prova");
    EXPECT_TRUE(patch->hasUndo);
    ASSERT_TRUE(patch->blockCheck);
    // The check block is taken from the original image, since that is what the patch must
    // recognise before it is applied.
    EXPECT_EQ(*patch->blockCheck, Bytes(sample.begin() + 0x9320, sample.begin() + 0x9320 + 1024));
    EXPECT_EQ(patch->records.front().offset, 0u);
    EXPECT_EQ(patch->records[1].data.size(), 255u);

    const std::string target = Copy("target.bin");
    ASSERT_TRUE(Apply(target, *patch).status);
    EXPECT_EQ(Read_File(target), Read_File(modified));
    // These options leave the choice about damaged sectors at its default, and the undo is still
    // accepted: it puts back the sample's bytes, whose sectors are valid.
    ApplyPatchOptions undo;
    undo.undo = true;
    ASSERT_TRUE(Apply(target, *patch, undo).status);
    EXPECT_EQ(Read_File(target), sample);

    // The journal took both: undoing the two saves leaves the sample too, redoing one the patch.
    Image image;
    ASSERT_TRUE(image.Open_Image(target, OpenMode::MustExist).ok);
    const auto history = History(image);
    ASSERT_TRUE(history);
    // Taking the patch back is a save of its own, not the removal of the first, so there are two
    // entries. Undoing both returns to the sample, and redoing one stops at the patched image.
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0].what, "Patch t.ppf");
    ASSERT_TRUE(Undo(image, 2));
    ASSERT_TRUE(Redo(image, 1));
    // The file is read by name below, so the image is closed first.
    image.Close_Image();
    EXPECT_EQ(Read_File(target), Read_File(modified));
}

// PPF records only overwrite bytes and cannot state a change of length. The case has a flag of its
// own beside the failed status, and no output file is left behind.
TEST_F(PpfImages, ImagesOfDifferentSizesGiveNoPatch) {
    Bytes longer = sample;
    longer.push_back(0);
    const std::string modified = dir.file("long.bin");
    Write_File(modified, longer);
    const MadePatch made = Make_Patch(original, modified, dir.file("p.ppf"));
    EXPECT_FALSE(made.status);
    EXPECT_TRUE(made.sizesDiffer);
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.ppf")));
}

TEST_F(PpfImages, JournalPatchGivesTheSavedImageOnAnUntouchedCopy) {
    const std::string edited = Copy("edited.bin");
    {
        Image image;
        ASSERT_TRUE(image.Open_Image(edited, OpenMode::MustExist).ok);
        // Sixty hex digits are 30 bytes, or fifteen two-byte colours of four digits each.
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
        ASSERT_TRUE(Save_Kit_Palette(image, 85, 2, std::string(60, '3')));
        ASSERT_TRUE(Save_Kit_Palette(image, 40, 1, std::string(60, '7')));
        ASSERT_TRUE(Undo(image, 1)); // an undone save is no change
        // The same kit is saved a second time, so the patch has to carry the B values and not the
        // earlier A ones. Team 40's save was undone just before and must leave no trace.
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'B')));
        auto patch = Patch_From_Journal(image);
        ASSERT_TRUE(patch) << patch.error();
        // Back through the file form, as the command writes it.
        const auto reread = Parse_Ppf(Encode_Ppf3(*patch));
        ASSERT_TRUE(reread) << reread.error();
        EXPECT_EQ(*reread, *patch);
        // The target starts from the sample rather than from the edited file, so equality at the
        // end shows that the journal alone accounts for every difference.
        const std::string target = Copy("target.bin");
        ASSERT_TRUE(Apply(target, *reread).status);
        image.Close_Image();
        EXPECT_EQ(Read_File(target), Read_File(edited));
    }
}

// Hand-made patches of the two older versions, the way their documents lay them out.
TEST_F(PpfImages, OlderVersionsApply) {
    // Version 2 requires a size and a check block. Both come from the sample here, so the patch is
    // accepted without force.
    const Bytes block(sample.begin() + 0x9320, sample.begin() + 0x9320 + 1024);
    // Offsets take four bytes in these versions. A length of 0 marks a run, with the value before
    // the count: 0, FF, 10 writes sixteen bytes of FF at offset 200.
    const Bytes ppf1 = Cat({Text("PPF10"),
                            {0},
                            Description("uno"),
                            Le(100, 4),
                            {3, 1, 2, 3},
                            Le(200, 4),
                            {0, 0xFF, 0x10}});
    // The version byte is one less than the version, so 1 here. The trailer closes with the length
    // of the text between its markers, in four bytes: "ciao" and the line end make 6.
    const Bytes ppf2 = Cat({Text("PPF20"),
                            {1},
                            Description("due"),
                            Le(sample.size(), 4),
                            block,
                            Le(100, 4),
                            {2, 9, 8},
                            Text("@BEGIN_FILE_ID.DIZ"),
                            Text("ciao\r\n"),
                            Text("@END_FILE_ID.DIZ"),
                            Le(6, 4)});
    for (const Bytes& bytes : {ppf1, ppf2}) {
        auto patch = Parse_Ppf(bytes);
        ASSERT_TRUE(patch) << patch.error();
        const std::string target = Copy("target.bin");
        ASSERT_TRUE(Apply(target, *patch).status);
        Bytes expected = sample;
        if (patch->version == 1) {
            EXPECT_EQ(patch->description, "uno");
            // Offset 100 in the patch is position 101 for Poke.
            test::Poke(expected, 101, {1, 2, 3});
            test::Poke(expected, 201, Bytes(16, 0xFF));
        } else {
            EXPECT_EQ(patch->description, "due");
            EXPECT_EQ(patch->fileIdDiz, "ciao\r\n");
            test::Poke(expected, 101, {9, 8});
        }
        EXPECT_EQ(Read_File(target), expected);
    }
}

// One damaged file and a piece of the message it must give. The name also becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct BadPatch {
    std::string name;
    Bytes bytes;
    std::string says;
};
// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// otherwise a failure would dump the patch's bytes.
void PrintTo(const BadPatch& c, std::ostream* os) {
    *os << c.name;
}

// Sixty bytes in all: signature 5, version 1, description 50, and four more for image type, check
// block, undo data and a zero. Each test appends its records directly after it.
Bytes Ppf3Head(std::uint8_t type, std::uint8_t block, std::uint8_t undo) {
    return Cat({Text("PPF30"), {2}, Description(""), {type, block, undo, 0}});
}

class Malformed : public ::testing::TestWithParam<BadPatch> {};

// Looking for a part of the message keeps the cases independent of the rest of its wording.
TEST_P(Malformed, IsRefusedWithWhatIsWrong) {
    const auto parsed = Parse_Ppf(GetParam().bytes);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().find(GetParam().says), std::string::npos) << parsed.error();
}

// Version 3 closes the trailer with a two-byte length. It says 4, so it contradicts a text of
// three letters.
const Bytes kDizEnd3 = Cat({Text("@END_FILE_ID.DIZ"), Le(4, 2)});

// Each case breaks one thing, and what precedes it has to be valid or an earlier check would
// answer instead. Where a size is cut, the header promises more than follows: 1000 of 1024 block
// bytes, 6 of 8 offset bytes, 2 of 4 data bytes. In undoCut the length 2 applies twice, to data 1,
// 2 and to undo data that has only the 3. secondRecordCut needs a complete first record so that
// the error names record 2. The largest 64-bit offset checks that adding a length cannot wrap
// round to a small number.
INSTANTIATE_TEST_SUITE_P(
    Cases, Malformed,
    ::testing::Values(
        BadPatch{"empty", {}, "Non è una patch PPF"},
        BadPatch{"ips", Text("PATCH"), "Non è una patch PPF"},
        BadPatch{"ppf4", Cat({Text("PPF40"), {3}, Description("")}), "PPF40"},
        BadPatch{"shortHeader", Cat({Text("PPF10"), {0}, Text("abc")}), "troncata"},
        BadPatch{"wrongVersionByte", Cat({Text("PPF30"), {1}, Description(""), {0, 0, 0, 0}}),
                 "byte di versione"},
        BadPatch{"ppf2SizeCut", Cat({Text("PPF20"), {1}, Description("")}), "dimensione"},
        BadPatch{"ppf2WithoutBlock", Cat({Text("PPF20"), {1}, Description(""), Le(5, 4)}),
                 "blocco di controllo"},
        BadPatch{"ppf3Flag", Ppf3Head(0, 2, 0), "invece di 0 o 1"},
        BadPatch{"ppf3ImageType", Ppf3Head(7, 0, 0), "invece di 0 o 1"},
        BadPatch{"ppf3BlockMissing", Cat({Ppf3Head(0, 1, 0), Bytes(1000, 0)}),
                 "blocco di controllo"},
        BadPatch{"offsetCut", Cat({Ppf3Head(0, 0, 0), Le(5, 6)}), "record 1"},
        BadPatch{"dataCut", Cat({Ppf3Head(0, 0, 0), Le(5, 8), {4, 1, 2}}), "oltre la fine"},
        BadPatch{"undoCut", Cat({Ppf3Head(0, 0, 1), Le(5, 8), {2, 1, 2, 3}}), "oltre la fine"},
        BadPatch{"secondRecordCut",
                 Cat({Text("PPF10"), {0}, Description(""), Le(1, 4), {1, 7}, Le(2, 4)}),
                 "record 2"},
        BadPatch{"runOfZero", Cat({Text("PPF10"), {0}, Description(""), Le(1, 4), {0, 7, 0}}),
                 "zero volte"},
        BadPatch{"offsetOverflow", Cat({Ppf3Head(0, 0, 0), Le(~0ULL, 8), {1, 1}}),
                 "fuori da ogni immagine"},
        BadPatch{"dizLengthWrong",
                 Cat({Ppf3Head(0, 0, 0), Text("@BEGIN_FILE_ID.DIZ"), Text("abc"), kDizEnd3}),
                 "lunghezza del FILE_ID.DIZ"},
        // A 3.0 trailer closed with 2.0's four-byte length.
        BadPatch{"dizWidthOf2",
                 Cat({Ppf3Head(0, 0, 0), Text("@BEGIN_FILE_ID.DIZ"), Text("abcd"),
                      Text("@END_FILE_ID.DIZ"), Le(4, 4)}),
                 "FILE_ID.DIZ"}),
    [](const auto& info) { return info.param.name; });

// The patch is given as a function because several cases are built from the sample's bytes or
// size, which exist only once SetUp has run.
struct RefusedCase {
    std::string name;
    std::function<Patch(const Bytes& sample)> patch;
    bool undo;
    bool otherImage; // and so --force takes it
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// PpfImages already derives from Test, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Refused : public PpfImages, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, WritesNothing) {
    const RefusedCase& c = GetParam();
    const Patch patch = c.patch(sample);
    const std::string target = Copy("target.bin");
    ApplyPatchOptions options = As_Is();
    options.undo = c.undo;
    // The first attempt is made without force. Beyond the error, the target's bytes must be
    // unchanged and no journal created, so the refusal has to come before the journal is opened
    // for writing.
    const AppliedPatch applied = Apply(target, patch, options);
    EXPECT_FALSE(applied.status);
    EXPECT_NE(applied.status.error.find("nulla è stato scritto"), std::string::npos);
    EXPECT_EQ(applied.otherImage, c.otherImage) << applied.status.error;
    EXPECT_EQ(Read_File(target), sample);
    EXPECT_FALSE(std::filesystem::exists(Journal_Path(target)));
    options.force = true;
    // Force overrides the doubt about which image this is and nothing else. A record past the end,
    // or an undo without undo data, fails again.
    EXPECT_EQ(bool(Apply(target, patch, options).status), c.otherImage);
}

// The undo flag follows from whether undo bytes are given. Data is meant to be as long as undo,
// because one length serves both in a version 3 record.
Patch With_Record(std::uint64_t offset, Bytes data, Bytes undo = {}) {
    Patch p;
    p.hasUndo = !undo.empty();
    p.records.push_back({offset, std::move(data), std::move(undo)});
    return p;
}

// The values are derived from the sample so that they cannot match by chance. For
// undoDataOfAnotherImage the patch claims to replace s[10] + 2 where the image holds s[10]; the
// cast wraps at 256, so the two still differ. In the last case undo expects the patched value
// s[10] + 1 but finds s[10], the byte from before the patch. pastTheEnd starts on the last byte
// and writes two, so its second byte falls outside.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(RefusedCase{"blockCheckOfAnotherImage",
                                  [](const Bytes&) {
                                      Patch p = With_Record(10, {1});
                                      p.blockCheck = Bytes(1024, 0x77);
                                      return p;
                                  },
                                  false, true},
                      RefusedCase{"sizeOfAnotherImage",
                                  [](const Bytes& s) {
                                      Patch p = With_Record(10, {1});
                                      p.version = 2;
                                      p.originalSize = std::uint32_t(s.size() + 1);
                                      return p;
                                  },
                                  false, true},
                      RefusedCase{"pastTheEnd",
                                  [](const Bytes& s) {
                                      return With_Record(s.size() - 1, {1, 2});
                                  },
                                  false, false},
                      RefusedCase{"undoWithoutUndoData",
                                  [](const Bytes&) { return With_Record(10, {1}); }, true, false},
                      // 3.0 undo data says what the patch replaces: another image holds else.
                      RefusedCase{"undoDataOfAnotherImage",
                                  [](const Bytes& s) {
                                      return With_Record(10, {std::uint8_t(s[10] + 1)},
                                                         {std::uint8_t(s[10] + 2)});
                                  },
                                  false, true},
                      RefusedCase{"undoOnAnImageWithoutThePatch",
                                  [](const Bytes& s) {
                                      return With_Record(10, {std::uint8_t(s[10] + 1)}, {s[10]});
                                  },
                                  true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(PpfImages, DamagedSectorsAreNamedOrKeptValid) {
    // User data of sector 1134 without its check bytes, and a trailer-free change in sector 3's
    // check bytes themselves (valid before, so named too).
    const Patch patch = [] {
        // The records are given with the higher sector first, while the lists expected below are
        // in ascending order.
        Patch p = With_Record(1134 * kSectorSize + 100, {1, 2, 3});
        p.records.push_back({3 * kSectorSize + 2350, {0xEE}, {}});
        return p;
    }();
    const std::string named = Copy("named.bin");
    {
        Image image;
        ASSERT_TRUE(image.Open_Image(named, OpenMode::MustExist, Access::ReadOnly).ok);
        // Check_Patch foretells the damage without writing, so an image opened read-only is
        // enough.
        const PatchPlan foreseen = Check_Patch(image, patch, false, false);
        ASSERT_TRUE(foreseen.status) << foreseen.status.error;
        EXPECT_EQ(foreseen.damaged, (std::vector<std::uint64_t>{3, 1134}));
    }
    // Unless told what to do with them, nothing is written.
    const AppliedPatch refused = Apply(named, patch, {});
    // wouldDamage tells this refusal apart from the others and goes with the list of sectors, so a
    // caller can ask what to do and apply again.
    EXPECT_FALSE(refused.status);
    EXPECT_TRUE(refused.wouldDamage);
    EXPECT_EQ(refused.damaged, (std::vector<std::uint64_t>{3, 1134}));
    EXPECT_NE(refused.status.error.find("3, 1134"), std::string::npos) << refused.status.error;
    EXPECT_EQ(Read_File(named), sample);

    // The refusal left the file equal to the sample, so the same copy can be used here. The
    // sectors are still reported as damaged, although the patch now succeeds.
    const AppliedPatch plain = Apply(named, patch);
    ASSERT_TRUE(plain.status) << plain.status.error;
    EXPECT_EQ(plain.damaged, (std::vector<std::uint64_t>{3, 1134}));
    EXPECT_TRUE(plain.repaired.empty());

    const std::string kept = Copy("kept.bin");
    ApplyPatchOptions keep;
    // With Recompute the same two sectors move from damaged to repaired. Sector 3 is among them
    // although the patch changed only a check byte there.
    keep.damagedSectors = DamagedSectors::Recompute;
    const AppliedPatch valid = Apply(kept, patch, keep);
    ASSERT_TRUE(valid.status) << valid.status.error;
    EXPECT_TRUE(valid.damaged.empty());
    EXPECT_EQ(valid.repaired, (std::vector<std::uint64_t>{3, 1134}));
    Image image;
    ASSERT_TRUE(image.Open_Image(kept, OpenMode::MustExist, Access::ReadOnly).ok);
    EXPECT_TRUE(Verify_Image(image).damaged.empty());
    // The repair must touch check bytes only: the patch's first byte in sector 1134 is still in
    // place.
    EXPECT_EQ(Read_File(kept)[1134 * kSectorSize + 100], 1);
    // One save: undo gives the sample back, recomputed check bytes and all.
    image.Close_Image();
    ASSERT_TRUE(image.Open_Image(kept, OpenMode::MustExist).ok);
    ASSERT_TRUE(Undo(image, 1));
    image.Close_Image();
    EXPECT_EQ(Read_File(kept), sample);
}

TEST(PpfRecords, OverlappingRecordsLeaveTheLaterBytesAndUndoTheEarlierOnes) {
    TempDir dir;
    const std::string path = dir.file("i.bin");
    Write_File(path, Bytes(64, 0));
    Patch p;
    p.hasUndo = true;
    p.records.push_back({10, {1, 1, 1, 1}, {0, 0, 0, 0}});
    // Record 1 covers offsets 10 to 13 and record 2 offsets 8 to 11. Record 2's undo data
    // therefore holds record 1's ones at 10 and 11, not the file's zeros, and the check against
    // the image has to allow for that.
    p.records.push_back({8, {2, 2, 2, 2}, {0, 0, 1, 1}});
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    ApplyPatchOptions o;
    o.name = "x";
    ASSERT_TRUE(Apply_Patch(image, p, o).status);
    Bytes patched(64, 0);
    // The temporary Bytes lives until the end of the statement, long enough for the copy. The
    // result from offset 8 is 2 2 2 2 1 1.
    std::copy_n(Bytes{2, 2, 2, 2, 1, 1}.begin(), 6, patched.begin() + 8);
    EXPECT_EQ(Read_File(path), patched);
    // Undo has to go through the records backwards: record 2 first puts 0 0 1 1 at offset 8, then
    // record 1 clears 10 to 13. In forward order the ones at 10 and 11 would remain.
    o.undo = true;
    ASSERT_TRUE(Apply_Patch(image, p, o).status);
    image.Close_Image();
    EXPECT_EQ(Read_File(path), Bytes(64, 0));
}

} // namespace
} // namespace vt

namespace vt {
namespace {

// New bytes that end like a FILE_ID.DIZ trailer must not make the written patch unreadable.
TEST(PpfRecords, BytesThatLookLikeAFileIdTrailerReadBack) {
    // The marker has 16 characters and the 01 makes 17. With the final 01 added below, the image
    // ends in the marker plus two bytes, which reads as a version 3 trailer of length 257.
    const std::string tail = "@END_FILE_ID.DIZ\x01";
    Bytes modified(4096, 0);
    std::copy(tail.begin(), tail.end(), modified.end() - std::ptrdiff_t(tail.size() + 1));
    modified.back() = 0x01;
    test::TempDir dir;
    Write_File(dir.file("a"), Bytes(4096, 0));
    Write_File(dir.file("b"), modified);
    // Without undo data the file ends with these new bytes, which is the dangerous form. With undo
    // data the replaced zeros come last instead.
    for (const bool undo : {false, true}) {
        ASSERT_TRUE(Make_Patch(dir.file("a"), dir.file("b"), dir.file("p"), {"", undo}).status);
        const auto read = Read_Ppf(dir.file("p"));
        ASSERT_TRUE(read) << read.error();
        // All 18 bytes differ from zero, so they form a single run and a single record.
        ASSERT_EQ(read->records.size(), 1u);
        EXPECT_EQ(read->records[0].data, Bytes(modified.end() - 18, modified.end()));
        // Encoding from memory is tested apart from Make_Patch, since it too must produce a file
        // that reads back the same.
        const auto again = Parse_Ppf(Encode_Ppf3(*read));
        ASSERT_TRUE(again) << again.error();
        EXPECT_EQ(again->records, read->records);
    }
}

} // namespace
} // namespace vt

namespace vt {
namespace {

// Streamed from the file a chunk at a time, records that cross a chunk's edge read as from memory.
TEST(PpfRecords, StreamedFromTheFileAsReadWhole) {
    Patch patch;
    patch.hasUndo = true;
    patch.description = "a chunk at a time";
    for (std::uint64_t i = 0; i < 9000; ++i) {
        // The remainder is taken before the 1 is added, so lengths run from 1 to 255, the range
        // one byte can state. Offsets 300 apart keep the records from overlapping.
        const std::size_t n = 1 + i * 37 % 255;
        patch.records.push_back({i * 300, Bytes(n, std::uint8_t(i)), Bytes(n, std::uint8_t(~i))});
    }
    patch.fileIdDiz = "FILE_ID";
    const Bytes bytes = Encode_Ppf3(patch);
    // At 128 data bytes on average, as many undo bytes and 9 for offset and length, 9000 records
    // come to about 2.4 million bytes. The check guards against a later change that makes the file
    // too small to span several chunks.
    ASSERT_GT(bytes.size(), std::size_t(2) << 20);
    test::TempDir dir;
    Write_File(dir.file("p.ppf"), bytes);
    const OpenedPatch opened = Open_Patch(dir.file("p.ppf"));
    ASSERT_TRUE(opened.status) << opened.status.error;
    EXPECT_EQ(opened.patch->records(), patch.records.size());
    EXPECT_EQ(opened.patch->header().fileIdDiz, patch.fileIdDiz);
    EXPECT_EQ(opened.patch->header().description, patch.description);
    std::vector<PatchRecord> walked;
    ASSERT_TRUE(opened.patch->For_Each([&](const RecordView& r) {
        // The view's bytes are copied into vectors, so what is collected stays valid after the
        // callback returns.
        walked.push_back(
            {r.offset, Bytes(r.data.begin(), r.data.end()), Bytes(r.undo.begin(), r.undo.end())});
        return Status::Ok();
    }));
    EXPECT_EQ(walked, patch.records);

    // Cut short, it is told as the reading from memory tells it.
    Write_File(dir.file("cut.ppf"), Bytes(bytes.begin(), bytes.begin() + (3 << 20) / 2));
    // The cut falls at 1572864 bytes, inside the records. The file itself can still be read, so
    // unreadable stays false, and the detail must equal the message from the in-memory parser word
    // for word.
    const OpenedPatch cut = Open_Patch(dir.file("cut.ppf"));
    const auto parsed = Parse_Ppf(Bytes(bytes.begin(), bytes.begin() + (3 << 20) / 2));
    ASSERT_FALSE(cut.status);
    ASSERT_FALSE(parsed);
    EXPECT_FALSE(cut.unreadable);
    EXPECT_EQ(cut.detail, parsed.error());
}

} // namespace
} // namespace vt
