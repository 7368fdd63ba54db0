// xdelta (VCDIFF), BPS and IPS: read and written against the image without writing it, judged
// against Debian's xdelta3 and against BPS and IPS code written here from the formats' public
// descriptions; the formats table.

#include "bps.h"
#include "ips.h"
#include "journal.h"
#include "patchapply.h"
#include "patchformat.h"
#include "vcdiff.h"

#include "beat.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace vt {
namespace {

using beat::Beat_Footer;
using beat::Beat_Int;
using beat::Crc32;
using beat::Le32;
using test::Cat;
using test::Text;

// Pseudo-random but repeatable: the same seed gives the same bytes on each run, so a failing test
// can be replayed. Random content also means that two stretches hardly match by accident, which
// keeps the copies a patch contains down to those a test planted.
Bytes Random_Bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out)
        b = std::uint8_t(gen());
    return out;
}

// What a reader made of a patch: its report and the image it would leave.
struct Applied {
    PatchReport report;
    Bytes result;
    // How many separate runs the reader handed on. The refusal tests want 0 here, a stronger
    // demand than an unchanged result: runs that repeat the image's own bytes would leave the
    // result equal.
    std::size_t runs = 0;
};

// Runs a reader with both patch and image in memory, then lays the runs it collected over a copy
// of the image. The copying happens whatever the status says, so a test has to look at
// `report.status` or `runs` before it trusts `result`.
Applied Apply(PatchReader reader, const Bytes& patch, const Bytes& image, bool force = false) {
    const ByteSource in = Memory_Source(patch);
    const ByteSource source = Memory_Source(image);
    ChangeList changes(source, image.size() + 1);
    Applied a;
    a.report = reader(in, source, changes, {force});
    a.result = image;
    for (const ChangeList::Run& run : changes.runs())
        std::copy(run.bytes.begin(), run.bytes.end(),
                  a.result.begin() + std::ptrdiff_t(run.offset));
    a.runs = changes.runs().size();
    return a;
}

// Runs a writer and gathers its output into one buffer. A failed status becomes the failed Result
// and whatever was gathered until then is dropped, so a caller gets a whole patch or an error.
Result<Bytes> Make(PatchWriter writer, const Bytes& original, const Bytes& modified) {
    Bytes out;
    const Status made = writer(Memory_Source(original), Memory_Source(modified),
                               [&out](std::span<const std::uint8_t> bytes) {
                                   // Pieces are appended in the order they come; a writer may hand
                                   // over its patch in as many calls as it likes.
                                   out.insert(out.end(), bytes.begin(), bytes.end());
                                   return Status::Ok();
                               });
    if (!made)
        return made;
    return out;
}

// An original and a modified image of the same size: scattered changed runs, a stretch moved
// from elsewhere, a run of one byte.
struct Pair {
    Bytes original, modified;
};

// Works for sizes of at least some 10000 bytes: the stretch read at 1000 and the 5000 bytes
// written from the middle on must both fit. The edits draw from a generator seeded with `seed +
// 1`, so they don't repeat the sequence that made the original.
Pair Edited(std::size_t size, unsigned seed) {
    Pair p{Random_Bytes(size, seed), {}};
    p.modified = p.original;
    std::mt19937 gen(seed + 1);
    for (int i = 0; i < 40; ++i) {
        // Leaving out the last 300 offsets keeps a run inside the image, since a run has at most
        // 200 bytes.
        const std::size_t at = gen() % (size - 300);
        // The limit is drawn anew at each step, so a run ends at the first draw that isn't above
        // `j`. Lengths vary from 1 to 200, with short runs far more common than long ones.
        for (std::size_t j = 0; j < 1 + gen() % 200; ++j)
            p.modified[at + j] = std::uint8_t(gen());
    }
    // Taken from the original, not from the partly edited copy, so the stretch exists as such in
    // the source and an encoder can express it as a copy from another offset.
    std::copy_n(p.original.begin() + 1000, 5000, p.modified.begin() + size / 2);
    std::fill_n(p.modified.begin() + size / 3, 3000, 0xEE);
    return p;
}

// ---------------------------------------------------------------------------------------------
// VCDIFF against xdelta3

bool Have_Xdelta3() {
    // Asks the shell instead of starting the tool: `command -v` exits with 0 when the name is
    // found in the path. Tests that need the tool skip themselves otherwise.
    return std::system("command -v xdelta3 >/dev/null 2>&1") == 0;
}

// Gives back what `std::system` returns, 0 for success. The tool's error output is thrown away, so
// a failure shows up in a test as a nonzero value without its message.
int Shell(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str());
}

// The parameter is a piece of command line, put unquoted into the xdelta3 call; "-S none"
// therefore reaches the tool as two arguments.
class Xdelta3Made : public ::testing::TestWithParam<const char*> {};

// Encodes with xdelta3 and decodes with Read_Vcdiff, once for each set of flags. The same patch is
// then tried on a slightly different image, to show that the checksum is really compared and not
// merely parsed.
TEST_P(Xdelta3Made, GivesTheModifiedImageByteForByte) {
    if (!Have_Xdelta3())
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3): not judged against it";
    scratch::TempDir dir;
    // Past xdelta3's 8 MiB window, so that its LZMA streams continue from one window to the next.
    const Pair p = Edited(9 << 20, 7);
    scratch::Write_File(dir.file("original.bin"), p.original);
    scratch::Write_File(dir.file("modified.bin"), p.modified);
    // The command changes into the directory first so that the file names can be given bare:
    // xdelta3 stores them in the application header, and the check on `names` below expects them
    // without a path.
    ASSERT_EQ(Shell(std::string("cd ") + dir.path().string() + " && xdelta3 -e -f " + GetParam() +
                    " -s original.bin modified.bin patch.xdelta"),
              0);
    const Bytes patch = scratch::Read_File(dir.file("patch.xdelta"));
    ASSERT_TRUE(Is_Vcdiff(patch));

    const Applied a = Apply(Read_Vcdiff, patch, p.original);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_TRUE(a.result == p.modified);
    const std::string flags = GetParam();
    // "-n" makes xdelta3 leave out the window checksums, so the reader has nothing to compare and
    // must say so; with the other flags it must not.
    EXPECT_EQ(a.report.unchecked, flags == "-n");
    // "-A" drops the application header, the one place the names come from.
    EXPECT_EQ(a.report.names.empty(), flags == "-A");
    if (flags.empty()) {
        EXPECT_EQ(a.report.names, "modified.bin//original.bin/");
    }

    // For another image of the same size a window's checksum fails and nothing is handed on.
    if (flags != "-n") {
        Bytes other = p.original;
        // One bit is flipped near each end. With 8 MiB windows over a 9 MiB image, byte 100
        // belongs to the first window's stretch and the other byte to the last one's.
        other[100] ^= 1;
        other[p.original.size() - 5] ^= 1;
        const Applied refused = Apply(Read_Vcdiff, patch, other);
        EXPECT_FALSE(refused.report.status);
        EXPECT_NE(refused.report.status.error.find("Adler-32"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, Xdelta3Made,
                         ::testing::Values("", "-S none", "-9", "-0", "-n", "-A"));

// xdelta3 can compress sections with two Huffman coders that the reader doesn't decode. The
// refusal has to name the coder and tell the user how to make the patch again, and must come
// before a change is handed on.
TEST(VcdiffReader, Xdelta3DjwAndFgkSectionsAreRefusedByName) {
    if (!Have_Xdelta3())
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3): not judged against it";
    scratch::TempDir dir;
    // Text in the changes, so that xdelta3 finds its Huffman coders worth using.
    Pair p{Random_Bytes(1 << 20, 9), {}};
    p.modified = p.original;
    const std::string text = "the quick brown fox jumps over the lazy dog ";
    // Puts 300 bytes of repeating text at every 5000th offset from 1000 on; the bound `at + 300`
    // keeps the last stretch inside the image.
    for (std::size_t at = 1000; at + 300 < p.modified.size(); at += 5000)
        for (std::size_t i = 0; i < 300; ++i)
            p.modified[at + i] = std::uint8_t(text[i % text.size()]);
    scratch::Write_File(dir.file("original.bin"), p.original);
    scratch::Write_File(dir.file("modified.bin"), p.modified);
    for (const std::string name : {"djw", "fgk"}) {
        ASSERT_EQ(Shell("cd " + dir.path().string() + " && xdelta3 -e -f -S " + name +
                        " -s original.bin modified.bin patch.xdelta"),
                  0);
        const Applied a =
            Apply(Read_Vcdiff, scratch::Read_File(dir.file("patch.xdelta")), p.original);
        EXPECT_FALSE(a.report.status);
        EXPECT_NE(a.report.status.error.find(name == "djw" ? "DJW" : "FGK"), std::string::npos)
            << a.report.status.error;
        EXPECT_NE(a.report.status.error.find("-S none"), std::string::npos);
        EXPECT_EQ(a.runs, 0u);
    }
}

// The opposite direction: xdelta3 is the judge of what Write_Vcdiff makes. The project's own
// reader then decodes the same patch, so that a disagreement between the two readers would show.
TEST(VcdiffWriter, Xdelta3AppliesOurPatchByteForByte) {
    if (!Have_Xdelta3())
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3): not judged against it";
    scratch::TempDir dir;
    // More than one window, and a last one shorter.
    const Pair p = Edited((16 << 20) + 12345, 11);
    const auto patch = Make(Write_Vcdiff, p.original, p.modified);
    ASSERT_TRUE(patch) << patch.error();
    scratch::Write_File(dir.file("original.bin"), p.original);
    scratch::Write_File(dir.file("ours.xdelta"), *patch);
    ASSERT_EQ(Shell("cd " + dir.path().string() +
                    " && xdelta3 -d -f -s original.bin ours.xdelta out.bin"),
              0);
    EXPECT_TRUE(scratch::Read_File(dir.file("out.bin")) == p.modified);

    const Applied a = Apply(Read_Vcdiff, *patch, p.original);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_FALSE(a.report.unchecked);
    EXPECT_TRUE(a.result == p.modified);
}

// Places changes on the boundaries where a writer that works piece by piece can go wrong: the end
// of a read, the end of a window, the shortest gap worth a COPY, the end of the file.
TEST(VcdiffWriter, StretchesAcrossReadsAndWindowsAndTheGapsBetween) {
    // A constant fill makes the gaps between changes exact: a byte differs from the original just
    // where `change` wrote it.
    const Bytes original((16 << 20) + 1000, 0x5A);
    Bytes modified = original;
    // Writes 0x80, 0x81 and so on. For the lengths used here, at most 10, none of these equals the
    // fill 0x5A, so each byte written counts as changed.
    const auto change = [&modified](std::size_t at, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            modified[at + i] = std::uint8_t(0x80 + i);
    };
    change((1 << 17) - 5, 10);            // across two reads
    change((16 << 20) - 3, 6);            // across two windows
    change(500000, 1), change(500016, 1); // 15 equal bytes between: one ADD
    change(600000, 1), change(600017, 1); // 16: ADD, COPY, ADD
    change(original.size() - 2, 2);       // at the very end
    const auto patch = Make(Write_Vcdiff, original, modified);
    ASSERT_TRUE(patch);
    // The project's own reader judges the patch before the test for xdelta3, so this half runs
    // even on a machine without the tool.
    const Applied a = Apply(Read_Vcdiff, *patch, original);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_TRUE(a.result == modified);
    if (!Have_Xdelta3())
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3): not judged against it";
    scratch::TempDir dir;
    scratch::Write_File(dir.file("original.bin"), original);
    scratch::Write_File(dir.file("ours.xdelta"), *patch);
    ASSERT_EQ(Shell("cd " + dir.path().string() +
                    " && xdelta3 -d -f -s original.bin ours.xdelta out.bin"),
              0);
    EXPECT_TRUE(scratch::Read_File(dir.file("out.bin")) == modified);
}

// A small edit in 64 MiB must cost a small patch: the unchanged windows have to shrink to a few
// bytes each rather than be carried as data.
TEST(VcdiffWriter, AKitEditOfABigImageCopiesTheRest) {
    const Bytes original(64 << 20, 0x5A);
    Bytes modified = original;
    for (std::size_t i = 0; i < 30; ++i)
        modified[(40 << 20) + 3 * i] = std::uint8_t(i);
    const auto patch = Make(Write_Vcdiff, original, modified);
    ASSERT_TRUE(patch);
    // The 30 changed bytes lie 3 apart, so they span 3 * 29 + 1 = 88 bytes with gaps too short for
    // a COPY. The bound leaves about 200 bytes for the header and the instructions of the windows.
    EXPECT_LT(patch->size(), 300u);
    const Applied a = Apply(Read_Vcdiff, *patch, original);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    // Counts bytes that differ from the image, not bytes the patch carries: the equal bytes in the
    // gaps of that 88-byte span are left out.
    EXPECT_EQ(a.report.changed, 30u);
    EXPECT_TRUE(a.result == modified);
}

// ---------------------------------------------------------------------------------------------
// VCDIFF made by hand: what xdelta3 does not write, and what no reader may accept

Bytes Int(std::uint64_t v) {
    Bytes digits;
    // A do loop, so that 0 still gives one byte, 00.
    do {
        // Digits come out lowest first and are put in front. `digits.empty()` is true just for the
        // first one made, which ends up last and so goes without the continuation bit.
        digits.insert(digits.begin(), std::uint8_t((v & 0x7F) | (digits.empty() ? 0 : 0x80)));
        v >>= 7;
    } while (v);
    return digits;
}

// Most significant byte first, the order in which a window stores its Adler-32.
Bytes Be32(std::uint32_t v) {
    return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
}

// Adler-32 as RFC 1950 defines it.
std::uint32_t Adler(const Bytes& bytes) {
    // `a` starts at 1, so the checksum of no bytes is 1. For the single byte 0x61 both sums become
    // 98, and the result is 0x00620062.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// The parts of one window as plain values, which lets a test write inconsistent ones that a real
// encoder wouldn't make. Tests fill it by position, so the order of the fields matters to them.
struct HandWindow {
    std::uint8_t indicator = 0x01; // VCD_SOURCE
    // Length and position of the segment that copies read from: in the image for indicator 0x01,
    // in the result so far for 0x02. With indicator 0 there is no segment and neither value is
    // written.
    std::uint64_t segLen = 0, segPos = 0;
    // These bytes don't go into the patch themselves. A test can thus state a result that the
    // instructions don't produce.
    Bytes target; // what the window makes, for its length and checksum
    // Tells which sections are compressed: bit 0x01 for data, 0x02 for instructions, 0x04 for
    // addresses. Window_Bytes writes the sections as they are, so a test that sets a bit also has
    // to supply the compressed bytes or mean the patch to be refused.
    std::uint8_t delta = 0;
    // The window's three sections: bytes for ADD and RUN, instruction codes with their sizes, and
    // the addresses of the COPYs. The decoder reads each with a cursor of its own.
    Bytes data, inst, addr;
    // Whether the checksum is written. Window_Bytes sets the matching indicator bit itself, so
    // `indicator` is given without it.
    bool adler = true;
};

// Serializes a window from the inside out: the length of the encoding stands in front of it, so
// the encoding must be built first. Within it the three section lengths come together, then the
// checksum, then the sections in the same order as their lengths.
Bytes Window_Bytes(const HandWindow& w) {
    const Bytes encoding = Cat({Int(w.target.size()),
                                {w.delta},
                                Int(w.data.size()),
                                Int(w.inst.size()),
                                Int(w.addr.size()),
                                w.adler ? Be32(Adler(w.target)) : Bytes{},
                                w.data,
                                w.inst,
                                w.addr});
    // 0x04 is the bit xdelta3 added to the standard's window indicator to announce an Adler-32.
    const std::uint8_t ind = std::uint8_t(w.indicator | (w.adler ? 0x04 : 0));
    // The segment's length and position are present just when one of the two low bits names a
    // segment; writing them for indicator 0 would shift all that follows.
    return Cat({{ind},
                (w.indicator & 3) ? Cat({Int(w.segLen), Int(w.segPos)}) : Bytes{},
                Int(encoding.size()),
                encoding});
}

// Magic, version 0 and a header indicator of 0: no secondary compressor, no code table, no
// application header. Tests that need one of these spell out their own header.
const Bytes kHeader = {0xD6, 0xC3, 0xC4, 0x00, 0x00};

TEST(VcdiffReader, TargetWindowsCopyFromTheResultNotFromTheImage) {
    const Bytes image = Text("abcdefghijklmnop");
    // Window 1 makes "XYZdefgh" (ADD 3, COPY 5 from the source at 3); window 2 copies the first
    // 8 bytes of the result so far, so it must see "XYZ", not "abc".
    HandWindow one{0x01, 8, 0, Text("XYZdefgh"), 0, Text("XYZ"), {4, 21}, Int(3)};
    // Code 19 is a COPY in SELF mode with its size in the next byte, so {19, 8} copies 8 bytes,
    // here from address 0 of the segment. Read from the image, they would give "abcdefgh" and the
    // checksum would fail.
    HandWindow two{0x02, 8, 0, Text("XYZdefgh"), 0, {}, {19, 8}, Int(0)};
    const Bytes patch = Cat({kHeader, Window_Bytes(one), Window_Bytes(two)});
    const Applied a = Apply(Read_Vcdiff, patch, image);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_EQ(std::string(a.result.begin(), a.result.end()), "XYZdefghXYZdefgh");
}

// RUN 3 of 'z'; ADD "ab"; COPY 6 from here-2 (overlapping its output: "ababab"); COPY 4 from
// the source at 4 in SELF mode; COPY 5 from the SAME slot that address 4 went to.
HandWindow Modes_Window() {
    // The source segment is 20 bytes long, so in this window's addresses 0 to 19 mean the image
    // and 20 onwards the window's own output.
    HandWindow w{0x01,
                 20,
                 0,
                 Text("zzzab"
                      "ababab"
                      "4567"
                      "45678"),
                 0,
                 Text("zab"),
                 {},
                 {}};
    // Codes of the default table: 0 is RUN with its size following, 3 is ADD 2, 20 is COPY 4 in
    // SELF mode. COPY codes come in groups of 16 per mode from 19 on, so 19 + 16 * 1 is HERE and
    // 19 + 16 * 6 the first SAME mode, both with the size following.
    w.inst = {0, 3, 3, 19 + 16 * 1, 6, 20, 19 + 16 * 6, 5};
    // When the first COPY runs, 5 bytes are made, so here is 20 + 5 = 25 and the distance 2 gives
    // address 23, the "a" just written. The last address is a single raw byte, not an integer: in
    // SAME mode it picks a slot of the cache, where the COPY from 4 left its address.
    w.addr = Cat({Int(2), Int(4), {4}});
    return w;
}

TEST(VcdiffReader, RunsHereAndSameModesAndCopiesThatOverlapTheirOwnOutput) {
    const HandWindow w = Modes_Window();
    const Applied a =
        Apply(Read_Vcdiff, Cat({kHeader, Window_Bytes(w)}), Text("0123456789abcdef0123"));
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_TRUE(a.result == w.target);
}

// Without an image: ADD and RUN at their target offsets, joined where they meet; no COPY, from
// the image or from the result, is followed (there is no image to read).
TEST(VcdiffStated, AddAndRunAreHandedOnAtTheirTargetOffsetsCopiesAreNot) {
    const HandWindow one = Modes_Window();
    // The COPY of 8 comes first and is skipped, but it must still move the target offset: the
    // window begins at 20, so "Q" is reported at 20 + 8 = 28.
    HandWindow two{0x02, 8, 0, Text("zzzababaQ"), 0, Text("Q"), {19, 8, 2}, Int(0)};
    std::vector<std::pair<std::uint64_t, std::string>> stated;
    const PatchReport r =
        Walk_Vcdiff_Stated(Memory_Source(Cat({kHeader, Window_Bytes(one), Window_Bytes(two)})),
                           [&stated](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                               stated.emplace_back(offset, std::string(bytes.begin(), bytes.end()));
                               return Status::Ok();
                           });
    ASSERT_TRUE(r.status) << r.status.error;
    EXPECT_EQ(stated,
              (std::vector<std::pair<std::uint64_t, std::string>>{{0, "zzzab"}, {28, "Q"}}));
}

// One malformed patch and the words its refusal must contain. `name` becomes the test's suffix, so
// it has to be unique within the suite and made of letters and digits.
struct Refusal {
    const char* name;
    Bytes patch;
    const char* says; // a piece of the message
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in its messages; without
// it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

// A valid window that copies the 8-byte image onto itself. A nonzero `delta` claims compressed
// sections although they are plain, which is enough for the cases where the reader has to stop at
// the claim.
Bytes One_Copy_Window(std::uint8_t delta = 0) {
    HandWindow w{0x01, 8, 0, Text("abcdefgh"), delta, {}, {19, 8}, Int(0)};
    return Window_Bytes(w);
}

class VcdiffRefuses : public ::testing::TestWithParam<Refusal> {};

// The image has 8 bytes, and the cases are built around that size. Besides the message, no run may
// have been handed on, even where a valid window precedes the fault.
TEST_P(VcdiffRefuses, WithAClearMessageAndNoChange) {
    const Bytes image = Text("abcdefgh");
    const Applied a = Apply(Read_Vcdiff, GetParam().patch, image);
    EXPECT_FALSE(a.report.status);
    EXPECT_NE(a.report.status.error.find(GetParam().says), std::string::npos)
        << a.report.status.error;
    EXPECT_EQ(a.runs, 0u);
}

// Turns "abcdefgh" into "abcdXfgh": COPY 4 from 0, ADD 1 (code 2), COPY 3 from 5. Unlike
// One_Copy_Window it really changes a byte, so a reader that hands on changes too early gives
// itself away.
HandWindow Changing_Window() {
    return {0x01, 8, 0, Text("abcdXfgh"), 0, Text("X"), {19, 4, 2, 19, 3}, Cat({Int(0), Int(5)})};
}

// Each case breaks one thing. The segment at 1 of length 8 ends at 9, past the 8-byte image; COPY
// 9 overruns a window of 8; with no segment, address 0 is the window's own first byte, not yet
// made. In the last case the length 10 is right, 6 bytes for 2^40 and 4 zeros, so the refusal must
// come from the target size and before memory is taken for it.
INSTANTIATE_TEST_SUITE_P(
    Patches, VcdiffRefuses,
    ::testing::Values(
        Refusal{"NotVcdiff", Text("PATCHxxxxx"), "Non è una patch xdelta"},
        Refusal{"Version", {0xD6, 0xC3, 0xC4, 'S', 0}, "Versione VCDIFF"},
        Refusal{"CodeTable", Cat({{0xD6, 0xC3, 0xC4, 0, 0x02, 0}, One_Copy_Window()}),
                "VCD_CODETABLE"},
        Refusal{"Djw", Cat({{0xD6, 0xC3, 0xC4, 0, 0x01, 1}, One_Copy_Window(0x02)}),
                "DJW, che non è gestita: rifarla con xdelta3 -S lzma oppure -S none"},
        Refusal{"Fgk", Cat({{0xD6, 0xC3, 0xC4, 0, 0x01, 16}, One_Copy_Window(0x04)}), "FGK"},
        Refusal{"CompressedWithoutCompressor", Cat({kHeader, One_Copy_Window(0x01)}),
                "non dice con cosa"},
        Refusal{"Checksum",
                [] {
                    // The instructions still make "abcdXfgh". The stated target has the same
                    // length, so the window is well formed and fails on its checksum alone.
                    HandWindow w = Changing_Window();
                    w.target = Text("abcdYfgh"); // its checksum is another result's
                    return Cat({kHeader, Window_Bytes(w)});
                }(),
                "Adler-32"},
        Refusal{"Shorter", Cat({kHeader, Window_Bytes({0x01, 4, 0, Text("abcd"), 0, {}, {19, 4},
                                                       Int(0)})}),
                "dà un file di 4 byte"},
        Refusal{"Longer", Cat({kHeader, One_Copy_Window(), One_Copy_Window()}),
                "più byte dei 8"},
        Refusal{"SegmentOutsideImage",
                Cat({kHeader, Window_Bytes({0x01, 8, 1, Text("bcdefgh?"), 0, {}, {19, 8},
                                            Int(0)})}),
                "non è per questa immagine"},
        Refusal{"TargetSegmentNotYetMade", Cat({kHeader, Window_Bytes({0x02, 8, 0, Text("abcdefgh"),
                                                                       0, {}, {19, 8}, Int(0)})}),
                "del risultato, che finora ne ha 0"},
        Refusal{"CopyOfUnwrittenByte",
                Cat({kHeader, Window_Bytes({0x00, 0, 0, Text("abcdefgh"), 0, {}, {19, 8}, Int(0)})}),
                "non ancora scritto"},
        Refusal{"InstructionPastWindow",
                Cat({kHeader, Window_Bytes({0x01, 8, 0, Text("abcdefgh"), 0, {}, {19, 9}, Int(0)})}),
                "oltre la fine della finestra"},
        Refusal{"UnusedData", Cat({kHeader, Window_Bytes({0x01, 8, 0, Text("abcdefgh"), 0,
                                                          Text("!"), {19, 8}, Int(0)})}),
                "nessuna istruzione usa"},
        Refusal{"Truncated",
                [] {
                    // The last byte goes, while the window's length field still counts it.
                    Bytes p = Cat({kHeader, One_Copy_Window()});
                    p.pop_back();
                    return p;
                }(),
                "oltre la fine del file"},
        Refusal{"HugeWindow", Cat({kHeader, {0x01, 8, 0}, Int(std::uint64_t(1) << 40)}),
                "oltre la fine del file"},
        Refusal{"HugeTarget",
                Cat({kHeader, {0x00}, Int(10), Int(std::uint64_t(1) << 40), {0, 0, 0, 0}}),
                "oltre il massimo"}),
    [](const auto& info) { return std::string(info.param.name); });

// A compressor named in the header isn't yet a reason to refuse: none of this window's sections is
// marked as compressed, so there is nothing to decode with it.
TEST(VcdiffReader, ADjwHeaderOverUncompressedWindowsDecodes) {
    const Bytes patch = Cat({{0xD6, 0xC3, 0xC4, 0, 0x01, 1}, Window_Bytes(Changing_Window())});
    const Applied a = Apply(Read_Vcdiff, patch, Text("abcdefgh"));
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_EQ(std::string(a.result.begin(), a.result.end()), "abcdXfgh");
}

TEST(VcdiffReader, WithoutChecksumsItIsUncheckedAndTheApplicationHeaderIsHarmlessText) {
    HandWindow w = Changing_Window();
    w.adler = false;
    // An application header comes from whoever made the patch and is shown to the user. The escape
    // character and the newline must each turn into "?", while the slashes that separate the names
    // stay.
    const Bytes app = Text("new\x1b[2J.bin//old\n.bin/");
    const Bytes patch = Cat({{0xD6, 0xC3, 0xC4, 0, 0x04}, Int(app.size()), app, Window_Bytes(w)});
    const Applied a = Apply(Read_Vcdiff, patch, Text("abcdefgh"));
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_TRUE(a.report.unchecked);
    EXPECT_EQ(a.report.names, "new?[2J.bin//old?.bin/");
    EXPECT_EQ(std::string(a.result.begin(), a.result.end()), "abcdXfgh");
}

// One .xz stream piece as xdelta3 frames it: stream header, a block header asking for the
// dictionary that `dictByte` codes (LZMA2), and one uncompressed LZMA2 chunk holding 'A'.
Bytes Xz_Piece(std::uint8_t dictByte) {
    // Stream flags of zero: the stream carries no integrity check of its own content.
    Bytes flags = {0, 0};
    Bytes stream = Cat({{0xFD, '7', 'z', 'X', 'Z', 0}, flags});
    // This CRC32 covers the two flag bytes and not the magic before them. Like the block header's,
    // it is stored least significant byte first.
    const std::uint32_t flagsCrc = Crc32(flags, 2);
    for (int i = 0; i < 4; ++i)
        stream.push_back(std::uint8_t(flagsCrc >> (8 * i)));
    // The first byte gives the header's length in units of 4, less one: (2 + 1) * 4 = 12, which is
    // these 8 bytes with their zero padding plus the 4 of the CRC32.
    Bytes block = {0x02, 0x00, 0x21, 0x01, dictByte, 0, 0, 0};
    // Computed before the loop below appends to `block`, since the checksum covers the header
    // without itself.
    const std::uint32_t blockCrc = Crc32(block, block.size());
    for (int i = 0; i < 4; ++i)
        block.push_back(std::uint8_t(blockCrc >> (8 * i)));
    // The chunk's two size bytes hold the length less one, so 00 00 means the one byte 'A'. No end
    // marker follows: the stream stays open, as it does between windows.
    return Cat({stream, block, {0x01, 0x00, 0x00, 'A'}});
}

// The same patch with two dictionary sizes. The small one must decode, which proves the hand-made
// stream sound; the refusal of the large one can then be due to the memory it asks for and to
// nothing else.
TEST(VcdiffReader, AnLzmaDictionaryNoXdelta3AsksForIsRefused) {
    for (const std::uint8_t dict : {0x00, 0x28}) { // 4 KiB, and 4 GiB
        // The data section is compressed (delta 0x01) and starts with its uncompressed size, 1.
        // The instruction 2 is ADD 1, so the window makes "A" without a source segment.
        HandWindow w{0x00, 0, 0, Text("A"), 0x01, Cat({Int(1), Xz_Piece(dict)}), {2}, {}};
        const Applied a =
            Apply(Read_Vcdiff, Cat({{0xD6, 0xC3, 0xC4, 0, 0x01, 2}, Window_Bytes(w)}), Text("B"));
        if (dict == 0) {
            ASSERT_TRUE(a.report.status) << a.report.status.error;
            EXPECT_EQ(a.result, Text("A"));
        } else {
            EXPECT_NE(a.report.status.error.find("MiB di memoria"), std::string::npos)
                << a.report.status.error;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// BPS, judged against a reader and writer written here from the public "beat" description

// The reference applier: empty on any fault.
std::optional<Bytes> Beat_Apply(const Bytes& patch, const Bytes& source) {
    // Reading starts behind the four magic bytes. `at` is shared with `num`, which moves it on as
    // it reads.
    std::size_t at = 4;
    // BPS's integer differs from VCDIFF's: lowest digit first, and the high bit marks the last
    // byte.
    const auto num = [&]() -> std::uint64_t {
        std::uint64_t data = 0, shift = 1;
        while (true) {
            const std::uint8_t x = patch.at(at++);
            data += (x & 0x7f) * shift;
            if (x & 0x80)
                break;
            shift <<= 7;
            // Adds one unit of the next digit for every byte that continues, so that no number has
            // two spellings. 128 is 00 80: the first byte gives 0, going on adds 128, the last
            // adds 0.
            data += shift;
        }
        return data;
    };
    // 16 is the magic plus the three CRC32s of the footer. The test comes first because the lines
    // below count back from the end of the patch.
    if (patch.size() < 16 || std::string(patch.begin(), patch.begin() + 4) != "BPS1")
        return {};
    // The patch's own CRC32 is its last four bytes and covers all that comes before them.
    if (Crc32(patch, patch.size() - 4) !=
        (patch[patch.size() - 4] | patch[patch.size() - 3] << 8 | patch[patch.size() - 2] << 16 |
         std::uint32_t(patch[patch.size() - 1]) << 24))
        return {};
    // The three numbers stand in the patch in this order; separate declarators are initialized
    // from left to right, so the reads can't be swapped.
    const std::uint64_t sourceSize = num(), targetSize = num(), meta = num();
    at += meta;
    if (sourceSize != source.size())
        return {};
    Bytes target(targetSize);
    std::uint64_t out = 0, sourceRel = 0, targetRel = 0;
    // Actions end where the 12 bytes of the footer begin: the CRC32s of source, target and patch.
    while (at < patch.size() - 12) {
        const std::uint64_t data = num();
        // The low two bits choose the action and the rest is the length less one: 14 is 3 << 2 |
        // 2, an action 2 (SourceCopy) of 4 bytes.
        const std::uint64_t command = data & 3, length = (data >> 2) + 1;
        for (std::uint64_t i = 0; i < length; ++i) {
            if (command == 0)
                target.at(out) = source.at(out);
            else if (command == 1)
                target.at(out) = patch.at(at++);
            out++;
        }
        if (command >= 2) {
            // The loop above moved `out` forward for the copies too, without writing. It goes back
            // here, and the copy below writes those bytes.
            out -= length;
            const std::uint64_t d = num();
            // Copies give their position relative to where the last copy of the same kind ended,
            // so each kind has a cursor that lives on between actions.
            std::uint64_t& rel = command == 2 ? sourceRel : targetRel;
            // The low bit of the offset is its sign: 3 means one back, 2 one forward.
            rel += (d & 1 ? -1 : +1) * std::int64_t(d >> 1);
            // One byte at a time on purpose: a TargetCopy may read bytes that this same loop has
            // just written, which is how a single byte grows into a long run.
            for (std::uint64_t i = 0; i < length; ++i)
                target.at(out++) = command == 2 ? source.at(rel++) : target.at(rel++);
        }
    }
    if (out != targetSize ||
        Crc32(target, target.size()) !=
            (patch[patch.size() - 8] | patch[patch.size() - 7] << 8 |
             patch[patch.size() - 6] << 16 | std::uint32_t(patch[patch.size() - 5]) << 24))
        return {};
    return target;
}

// The reference writer uses all four actions: TargetRead of a changed run's first byte and a
// TargetCopy from one back (overlapping its output) for a run of one value, SourceCopy from
// elsewhere for stretches found earlier in the source, SourceRead otherwise. Metadata included.
Bytes Beat_Make(const Bytes& source, const Bytes& target) {
    // The target may not be longer than the source here, since `source[i]` is read for every
    // target offset at which an action starts.
    Bytes patch = Text("BPS1");
    Beat_Int(patch, source.size());
    Beat_Int(patch, target.size());
    const Bytes meta = Text("<metadata/>");
    Beat_Int(patch, meta.size());
    patch.insert(patch.end(), meta.begin(), meta.end());
    std::int64_t sourceRel = 0, targetRel = 0;
    // Writes the signed distance from a cursor to `to` and sets the cursor there. The caller then
    // adds the length it copies, because the applier's cursor ends up behind the copied bytes.
    const auto offset = [&patch](std::int64_t& rel, std::int64_t to) {
        const std::int64_t d = to - rel;
        Beat_Int(patch, std::uint64_t(d < 0 ? -d : d) << 1 | (d < 0 ? 1 : 0));
        rel = to;
    };
    std::size_t i = 0;
    while (i < target.size()) {
        // The byte at `i` belongs to whichever action is chosen below, so each branch starts from
        // a length of 1 and the loop is sure to advance.
        std::size_t n = 1;
        if (target[i] == source[i]) {
            while (i + n < target.size() && target[i + n] == source[i + n])
                ++n;
            Beat_Int(patch, (n - 1) << 2 | 0);
        } else if (i + 2 < target.size() && target[i + 1] == target[i] &&
                   target[i + 2] == target[i]) {
            while (i + n < target.size() && target[i + n] == target[i])
                ++n;
            Beat_Int(patch, 0 << 2 | 1);
            patch.push_back(target[i]);
            // The first byte has been written by the TargetRead, so this copies n - 1 bytes,
            // stored less one as n - 2. A run of 500 becomes a TargetRead of 1 and a TargetCopy of
            // 499, coded 498 << 2 | 3 = 1995.
            Beat_Int(patch, (n - 2) << 2 | 3);
            offset(targetRel, std::int64_t(i));
            targetRel += std::int64_t(n - 1);
        } else if (i >= 16 &&
                   std::equal(target.begin() + i,
                              target.begin() + i + std::min<std::size_t>(8, target.size() - i),
                              source.begin() + 4)) {
            // At least 8 bytes are known to match the source from 4 on, or as many as the target
            // has left; the copy then goes on for as long as both agree.
            while (i + n < target.size() && 4 + n < source.size() && target[i + n] == source[4 + n])
                ++n;
            Beat_Int(patch, (n - 1) << 2 | 2);
            offset(sourceRel, 4);
            sourceRel += std::int64_t(n);
        } else {
            // Carries literal bytes until the target agrees with the source again.
            while (i + n < target.size() && target[i + n] != source[i + n])
                ++n;
            Beat_Int(patch, (n - 1) << 2 | 1);
            patch.insert(patch.end(), target.begin() + i, target.begin() + i + n);
        }
        i += n;
    }
    // Has to come last, since the patch's own CRC32 covers everything written before it.
    Beat_Footer(patch, source, target);
    return patch;
}

// Edits placed so that Beat_Make needs all four actions: the stretch comes from offset 4, the one
// place its SourceCopy looks at. At 3 MiB the image is also well within the reach of IPS offsets,
// whose test uses the same pair.
Pair Small_Edit() {
    Pair p{Random_Bytes(3 << 20, 3), {}};
    p.modified = p.original;
    std::fill_n(p.modified.begin() + 1000, 500, 0x11);                     // a run
    std::copy_n(p.original.begin() + 4, 300, p.modified.begin() + 200000); // from elsewhere
    for (std::size_t i = 0; i < 50; ++i)
        p.modified[(2 << 20) + 7 * i] ^= 0xFF; // scattered
    // A change in the very last byte catches a writer that drops what is pending when the input
    // ends.
    p.modified.back() ^= 1;
    return p;
}

TEST(Bps, OurPatchIsReadByTheReferenceAndTheReferencePatchByUs) {
    const Pair p = Small_Edit();
    const auto ours = Make(Write_Bps, p.original, p.modified);
    ASSERT_TRUE(ours) << ours.error();
    const auto theirs = Beat_Apply(*ours, p.original);
    ASSERT_TRUE(theirs.has_value());
    EXPECT_TRUE(*theirs == p.modified);

    const Bytes reference = Beat_Make(p.original, p.modified);
    // The two reference halves must agree with each other before either is used to judge the
    // project's code.
    ASSERT_TRUE(Beat_Apply(reference, p.original) == p.modified); // the reference is sound
    const Applied a = Apply(Read_Bps, reference, p.original);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    EXPECT_FALSE(a.report.unchecked);
    EXPECT_TRUE(a.result == p.modified);
}

// The source CRC32 protects against the wrong image and may be overridden by the user. The target
// CRC32 tells whether the result is right, and forcing doesn't get past it.
TEST(Bps, ASourceCrcOfAnotherImageIsRefusedUnlessForcedATargetCrcAlways) {
    const Pair p = Small_Edit();
    const Bytes patch = Beat_Make(p.original, p.modified);
    // Another image differing only where the patch writes anyway: forced, the result is right.
    Bytes other = p.original;
    // Offset 1000 is the first byte of the run of 0x11 made by Small_Edit, so the patch supplies
    // the new value.
    other[1000] ^= 1;
    const Applied refused = Apply(Read_Bps, patch, other);
    EXPECT_FALSE(refused.report.status);
    EXPECT_TRUE(refused.report.otherImage);
    EXPECT_EQ(refused.runs, 0u);
    const Applied forced = Apply(Read_Bps, patch, other, true);
    ASSERT_TRUE(forced.report.status) << forced.report.status.error;
    EXPECT_TRUE(forced.result == p.modified);
    // Differing where the patch reads: the target CRC32 fails, forced or not.
    other = p.original;
    // Offset 10 isn't edited, so its value passes from the image into the result, once in place
    // and once more within the stretch copied from offset 4.
    other[10] ^= 1;
    for (const bool force : {false, true}) {
        const Applied a = Apply(Read_Bps, patch, other, force);
        EXPECT_FALSE(a.report.status);
        // `otherImage` marks the refusal that forcing could lift. Once forced, the failure is
        // about the result, and the flag must be off.
        EXPECT_EQ(a.report.otherImage, !force);
    }
    const Applied wrongTarget = Apply(Read_Bps, patch, other, true);
    EXPECT_NE(wrongTarget.report.status.error.find("risultato"), std::string::npos);
}

TEST(Bps, RefusesDamageAndOtherSizes) {
    const Pair p = Small_Edit();
    Bytes patch = Beat_Make(p.original, p.modified);
    Bytes damaged = patch;
    // A bit flipped in the patch itself: its own CRC32 has to catch it.
    damaged[40] ^= 1;
    EXPECT_NE(Apply(Read_Bps, damaged, p.original).report.status.error.find("CRC32 non torna"),
              std::string::npos);
    // Sizes differ from the image's, though every CRC32 is right.
    Bytes shorter(p.original.begin(), p.original.end() - 1);
    // A patch that is correct in itself: SourceRead of the whole shorter file, then a TargetRead
    // of the one missing byte. The reader has to refuse it for the sizes it states, as an image
    // keeps its size.
    Bytes grow = Text("BPS1");
    Beat_Int(grow, shorter.size());
    Beat_Int(grow, p.original.size());
    Beat_Int(grow, 0);
    Beat_Int(grow, (shorter.size() - 1) << 2);
    Beat_Int(grow, 0 << 2 | 1);
    grow.push_back(p.original.back());
    Beat_Footer(grow, shorter, p.original);
    const Applied a = Apply(Read_Bps, grow, shorter);
    EXPECT_NE(a.report.status.error.find("non cambiano la dimensione"), std::string::npos);
    // A copy from before the start of the source.
    Bytes before = Text("BPS1");
    Beat_Int(before, 4);
    Beat_Int(before, 4);
    Beat_Int(before, 0);
    Beat_Int(before, 3 << 2 | 2);
    // 3 is an offset of one back. The source cursor starts at 0, so the copy would begin at -1.
    Beat_Int(before, 1 << 1 | 1);
    const Bytes four = Text("abcd");
    Beat_Footer(before, four, four);
    EXPECT_NE(Apply(Read_Bps, before, four).report.status.error.find("prima dell'inizio"),
              std::string::npos);
    EXPECT_NE(Apply(Read_Bps, Text("BPS0xxxxxxxxxxxxxxxx"), four)
                  .report.status.error.find("Non è una patch BPS"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// IPS, judged against a reader and writer written here from the public description

std::optional<Bytes> Ips_Apply(const Bytes& patch, Bytes file) {
    // The shortest patch is "PATCH" followed at once by "EOF", 8 bytes.
    if (patch.size() < 8 || std::string(patch.begin(), patch.begin() + 5) != "PATCH")
        return {};
    std::size_t at = 5;
    while (true) {
        if (at + 3 > patch.size())
            return {};
        // Three bytes, most significant first, hence a reach of 16 MiB.
        const std::size_t offset = patch[at] << 16 | patch[at + 1] << 8 | patch[at + 2];
        at += 3;
        // The end marker stands where an offset would, so the letters "EOF" and the offset
        // 0x454F46 can't be told apart. A patch is accepted just when nothing follows the marker.
        if (offset == 0x454F46)
            return at == patch.size() ? std::optional(file) : std::nullopt;
        std::size_t size = patch.at(at) << 8 | patch.at(at + 1);
        at += 2;
        // A size of 0 announces an RLE record: a two-byte count and one value take the place of
        // the data.
        if (size == 0) {
            size = patch.at(at) << 8 | patch.at(at + 1);
            // A record past the end makes the file grow, and the gap fills with zeros. `file` is
            // this function's own copy, so the caller's image stays as it was.
            if (file.size() < offset + size)
                file.resize(offset + size);
            std::fill_n(file.begin() + offset, size, patch.at(at + 2));
            at += 3;
        } else {
            if (file.size() < offset + size)
                file.resize(offset + size);
            std::copy_n(patch.begin() + at, size, file.begin() + offset);
            at += size;
        }
    }
}

// `data` must not be empty: a size of 0 would turn the record into the start of an RLE one.
Bytes Ips_Record(std::size_t offset, const Bytes& data) {
    return Cat({{std::uint8_t(offset >> 16), std::uint8_t(offset >> 8), std::uint8_t(offset),
                 std::uint8_t(data.size() >> 8), std::uint8_t(data.size())},
                data});
}

// The two zeros sit in the place of a plain record's size and mark the record as RLE.
Bytes Ips_Rle(std::size_t offset, std::size_t count, std::uint8_t value) {
    return {std::uint8_t(offset >> 16),
            std::uint8_t(offset >> 8),
            std::uint8_t(offset),
            0,
            0,
            std::uint8_t(count >> 8),
            std::uint8_t(count),
            value};
}

TEST(Ips, OurPatchIsReadByTheReferenceAndTheReferencePatchByUs) {
    const Pair p = Small_Edit();
    const auto ours = Make(Write_Ips, p.original, p.modified);
    ASSERT_TRUE(ours) << ours.error();
    EXPECT_TRUE(Ips_Apply(*ours, p.original) == p.modified);

    // Records out of order and overlapping (the later wins), and RLE.
    const Bytes image = Random_Bytes(100000, 5);
    // The text at 5100 falls inside the 300 bytes put at 5000, so the result is right just when
    // records are applied in the order of the patch.
    const Bytes patch =
        Cat({Text("PATCH"), Ips_Record(5000, Random_Bytes(300, 6)), Ips_Rle(10, 70000, 0x42),
             Ips_Record(5100, Text("later")), Text("EOF")});
    const auto expect = Ips_Apply(patch, image);
    ASSERT_TRUE(expect.has_value());
    const Applied a = Apply(Read_Ips, patch, image);
    ASSERT_TRUE(a.report.status) << a.report.status.error;
    // IPS carries no checksum, so even a well-applied patch has to be reported as unchecked.
    EXPECT_TRUE(a.report.unchecked);
    EXPECT_TRUE(a.result == *expect);
}

TEST(Ips, NoRecordStartsAtTheOffsetThatReadsAsEof) {
    const Bytes original(kIpsEofOffset + 0x20000, 0);
    Bytes modified = original;
    modified[kIpsEofOffset] = 1; // a change that starts there
    // A record holds at most 0xFFFF bytes. This run begins exactly that far before the marker's
    // offset, so a writer that cuts at full records would start its second one there.
    std::fill_n(modified.begin() + (kIpsEofOffset - 0xFFFF), 0xFFFF + 3, 2); // a split there
    const auto ours = Make(Write_Ips, original, modified);
    ASSERT_TRUE(ours);
    // Steps from record to record up to the end marker, which fills the last three bytes. It
    // counts 5 bytes of header plus the size, which fits plain records; an RLE record has 3 bytes
    // more.
    for (std::size_t at = 5; at + 3 < ours->size();) {
        const std::size_t offset = (*ours)[at] << 16 | (*ours)[at + 1] << 8 | (*ours)[at + 2];
        ASSERT_NE(offset, kIpsEofOffset);
        at += 5 + ((*ours)[at + 3] << 8 | (*ours)[at + 4]);
    }
    EXPECT_TRUE(Ips_Apply(*ours, original) == modified);
    EXPECT_TRUE(Apply(Read_Ips, *ours, original).result == modified);
}

TEST(Ips, RefusesWhatWouldReadWrongOrGrowOrShrink) {
    const Bytes image(kIpsEofOffset + 100, 0);
    // Gives the message of a refusal, having checked that no run was handed on along with it.
    const auto error = [&image](const Bytes& patch) {
        const Applied a = Apply(Read_Ips, patch, image);
        EXPECT_EQ(a.runs, 0u);
        return a.report.status.error;
    };
    // The record's offset reads as the end marker, so to a reader the patch ends there with bytes
    // left over.
    EXPECT_NE(error(Cat({Text("PATCH"), Ips_Record(kIpsEofOffset, Text("abc")), Text("EOF")}))
                  .find("byte dopo \"EOF\""),
              std::string::npos);
    // Three bytes after "EOF" are a known extension that gives a length to cut the file to, here
    // 4; an image can't be shortened.
    EXPECT_NE(error(Cat({Text("PATCH"), Ips_Record(5, Text("a")), Text("EOF"), {0, 0, 4}}))
                  .find("accorcia"),
              std::string::npos);
    // Two bytes written at the last offset would make the image one byte longer.
    EXPECT_NE(error(Cat({Text("PATCH"), Ips_Record(image.size() - 1, Text("ab")), Text("EOF")}))
                  .find("non allungano"),
              std::string::npos);
    EXPECT_NE(error(Cat({Text("PATCH"), Ips_Record(5, Text("a"))})).find("EOF"), std::string::npos);
    EXPECT_NE(error(Cat({Text("PATCH"), Ips_Rle(5, 0, 1), Text("EOF")})).find("zero volte"),
              std::string::npos);

    // A change past 16 MiB: refused before anything is handed on.
    const Bytes big(kIpsReach + 10, 0);
    Bytes changed = big;
    changed[kIpsReach + 1] = 1;
    // Stays false just if the writer refuses before its first output, so not even the "PATCH" at
    // the start may go out.
    bool handed = false;
    const Status made = Write_Ips(Memory_Source(big), Memory_Source(changed),
                                  [&handed](std::span<const std::uint8_t>) {
                                      handed = true;
                                      return Status::Ok();
                                  });
    EXPECT_FALSE(made);
    EXPECT_NE(made.error.find("16 MiB"), std::string::npos);
    EXPECT_FALSE(handed);
}

// ---------------------------------------------------------------------------------------------
// Applying to the image: one save, spooled, that undo takes back

class ApplyFormatPatch : public ::testing::TestWithParam<PatchFormat> {};

TEST_P(ApplyFormatPatch, IsOneSaveThatUndoTakesBack) {
    // Changes near each other (spooled as one) and far apart, inside IPS's reach.
    Pair p{Random_Bytes(3 << 20, 21), {}};
    p.modified = p.original;
    // Six places of 5 bytes each, hence the 30 changed bytes expected below. The last one stops
    // two bytes before the end of the image.
    for (const std::size_t at : {100u, 3000u, 9000u, 1000000u, 1003000u, (3u << 20) - 7})
        for (std::size_t i = 0; i < 5; ++i)
            p.modified[at + i] ^= 0x55;
    // Points into the table itself, so that the format reported by Apply_Format_Patch can be
    // compared by address.
    const PatchFormatInfo* format = nullptr;
    for (const PatchFormatInfo& f : Patch_Formats())
        if (f.format == GetParam())
            format = &f;
    const auto patch = Make(format->write, p.original, p.modified);
    ASSERT_TRUE(patch) << patch.error();

    scratch::TempDir dir;
    const std::string path = dir.file("image.bin");
    scratch::Write_File(path, p.original);
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    const FormatApplied applied = Apply_Format_Patch(
        image, Memory_Source(*patch), {false, "kit" + std::string(format->extensions[0])});
    ASSERT_TRUE(applied.status) << applied.status.error;
    EXPECT_EQ(applied.format, format);
    EXPECT_EQ(applied.changed, 30u);
    EXPECT_EQ(applied.unchecked, GetParam() == PatchFormat::Ips);
    EXPECT_TRUE(scratch::Read_File(path) == p.modified);
    const auto history = History(image);
    ASSERT_TRUE(history && !history->empty());
    // The name passed with the patch is what the user later reads in the history.
    EXPECT_EQ(history->back().what, "Patch kit" + std::string(format->extensions[0]));
    // Taking back a single save must restore all six places, which shows that the patch wasn't
    // split into several saves.
    ASSERT_TRUE(Undo(image, 1));
    EXPECT_TRUE(scratch::Read_File(path) == p.original);

    // Now it is for another image (BPS and xdelta check; IPS cannot): nothing is written.
    if (GetParam() != PatchFormat::Ips) {
        Bytes other = p.original;
        // Byte 5000 isn't among the changed places, so its wrong value would pass into the result;
        // the source CRC32 of BPS and the window checksum of xdelta both notice it.
        other[5000] ^= 1;
        scratch::Write_File(dir.file("other.bin"), other);
        Image second;
        ASSERT_TRUE(second.Open_Image(dir.file("other.bin"), OpenMode::MustExist).ok);
        const FormatApplied refused = Apply_Format_Patch(second, Memory_Source(*patch), {});
        EXPECT_FALSE(refused.status);
        EXPECT_NE(refused.status.error.find("nulla è stato scritto"), std::string::npos);
        EXPECT_TRUE(scratch::Read_File(dir.file("other.bin")) == other);
        const auto none = History(second);
        // A refused patch must leave no entry in the history either: no history and an empty one
        // are both accepted.
        EXPECT_TRUE(!none || none->empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ApplyFormatPatch,
                         ::testing::Values(PatchFormat::Xdelta, PatchFormat::Bps, PatchFormat::Ips),
                         [](const auto& info) {
                             // Names the cases by format; by default GoogleTest would number them.
                             return std::string(info.param == PatchFormat::Xdelta ? "Xdelta"
                                                : info.param == PatchFormat::Bps  ? "Bps"
                                                                                  : "Ips");
                         });

TEST(ApplyFormatPatchOf, TargetWindowsReadThroughTheSpooledChangesAndPpfIsLeftToItsReader) {
    scratch::TempDir dir;
    const std::string path = dir.file("image.bin");
    scratch::Write_File(path, Text("abcdefghijklmnop"));
    HandWindow one{0x01, 8, 0, Text("XYZdefgh"), 0, Text("XYZ"), {4, 21}, Int(3)};
    // Its source is the first 8 bytes of the result, which at that moment are still waiting in the
    // spool and not in the file. Read from the file, they would be "abcdefgh".
    HandWindow two{0x02, 8, 0, Text("XYZdefgh"), 0, {}, {19, 8}, Int(0)};
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    const Bytes patch = Cat({kHeader, Window_Bytes(one), Window_Bytes(two)});
    const FormatApplied applied = Apply_Format_Patch(image, Memory_Source(patch), {});
    ASSERT_TRUE(applied.status) << applied.status.error;
    EXPECT_EQ(scratch::Read_File(path), Text("XYZdefghXYZdefgh"));

    // PPF is recognized, but this path doesn't apply it; the message has to name the format rather
    // than call the patch unknown.
    const FormatApplied ppf = Apply_Format_Patch(image, Memory_Source(Text("PPF30\x02...")), {});
    EXPECT_NE(ppf.status.error.find("PPF"), std::string::npos);
    const FormatApplied none = Apply_Format_Patch(image, Memory_Source(Text("hello")), {});
    EXPECT_NE(none.status.error.find("Non è una patch"), std::string::npos);
    EXPECT_EQ(scratch::Read_File(path), Text("XYZdefghXYZdefgh"));
}

// ---------------------------------------------------------------------------------------------
// The formats table

TEST(PatchFormats, NamesExtensionsAndContentAgree) {
    // Looks up each row of the table by its name and by its extensions, and wants the same row
    // back. The dot in the directory name must not be taken for the start of an extension.
    for (const PatchFormatInfo& f : Patch_Formats()) {
        EXPECT_EQ(Format_Named(f.name), &f);
        for (std::string_view ext : f.extensions)
            EXPECT_EQ(Format_Of_Name("/some/Dir.x/PATCH" + std::string(ext)), &f);
    }
    // Extensions are matched whatever their case.
    EXPECT_EQ(Format_Of_Name("kit.XDELTA")->format, PatchFormat::Xdelta);
    EXPECT_EQ(Format_Of_Name("kit.Xd3")->format, PatchFormat::Xdelta);
    EXPECT_EQ(Format_Of_Name("kit.bin"), nullptr);
    // A bare "ips" is a file name without an extension, not an extension.
    EXPECT_EQ(Format_Of_Name("ips"), nullptr);
    EXPECT_EQ(Format_Named("zip"), nullptr);
    EXPECT_EQ(Format_Of_Bytes(Text("PPF30\x02"))->format, PatchFormat::Ppf);
    EXPECT_EQ(Format_Of_Bytes(Bytes{0xD6, 0xC3, 0xC4, 0x00, 0x05})->format, PatchFormat::Xdelta);
    EXPECT_EQ(Format_Of_Bytes(Text("BPS1\x81"))->format, PatchFormat::Bps);
    EXPECT_EQ(Format_Of_Bytes(Text("PATCH\0\0"))->format, PatchFormat::Ips);
    // One letter short of the IPS magic: an incomplete start must not be recognized.
    EXPECT_EQ(Format_Of_Bytes(Text("PATC")), nullptr);
}

} // namespace
} // namespace vt
