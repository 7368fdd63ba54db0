// sample, verify, repair, and that saves keep the sample's sectors valid.

#include "cli_harness.h"

namespace clitest {
namespace {

constexpr std::size_t kCheckBytesFrom = 2072; // EDC and ECC of a Mode 2 Form 1 sector, to its end
constexpr std::size_t kSampleSectors = 1200;

class SampleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        const RunResult r = Run_Cli({"sample", sample});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "");
        original = Read_File(sample);
        ASSERT_EQ(original.size(), kSampleSectors * kSector);
    }

    // Every changed byte lies in `named` (from, count; 1-based positions) or in the check bytes of
    // a sector that a named run touches.
    void Expect_Only_Named_And_Check_Bytes(const std::vector<std::pair<int, int>>& named) {
        for (std::size_t pos : Diff_Positions(Read_File(sample), original)) {
            bool allowed = false;
            for (const auto& [from, count] : named) {
                const auto first = static_cast<std::size_t>(from),
                           end = first + static_cast<std::size_t>(count);
                const bool touchedSector = (pos - 1) / kSector >= (first - 1) / kSector &&
                                           (pos - 1) / kSector <= (end - 2) / kSector;
                allowed = allowed || (pos >= first && pos < end) ||
                          (touchedSector && (pos - 1) % kSector >= kCheckBytesFrom);
            }
            EXPECT_TRUE(allowed) << "position " << pos;
        }
    }

    TempDir dir;
    std::string sample = dir.file("sample.bin");
    Bytes original;
};

const std::string kAllGood =
    "mode1: 0\nmode2-form1: 1200\nmode2-form2: 0\nno-sync: 0\nno-edc: 0\ndamaged: none\n";

TEST_F(SampleTest, VerifiesInBothForms) {
    const RunResult plain = Run_Cli({"verify", sample});
    EXPECT_EQ(plain.code, 0);
    EXPECT_EQ(plain.out, kAllGood);
    EXPECT_EQ(plain.err, ""); // a pipe gets no progress line
    const RunResult json = Run_Cli({"verify", sample, "--json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_EQ(json.out,
              "{\"sectors\":1200,\"mode1\":0,\"mode2_form1\":1200,\"mode2_form2\":0,\"no_sync\":0,"
              "\"no_edc\":0,\"trailing_bytes\":0,\"damaged\":[]}\n");
}

TEST_F(SampleTest, OneFlippedByteIsNamedAndRepaired) {
    Bytes damaged = original;
    for (std::size_t sector : {3u, 1000u})
        damaged[sector * kSector + 24 + 100] ^= 0x01;
    Write_File(sample, damaged);

    const RunResult verify = Run_Cli({"verify", sample});
    EXPECT_EQ(verify.code, 1);
    EXPECT_EQ(verify.out.substr(verify.out.rfind("damaged:")), "damaged: 3 1000\n");
    const RunResult json = Run_Cli({"verify", sample, "--json"});
    EXPECT_EQ(json.code, 1);
    EXPECT_NE(json.out.find("\"damaged\":[3,1000]"), std::string::npos) << json.out;

    const RunResult dry = Run_Cli({"repair", sample, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.out, "would repair: 3 1000\n");
    EXPECT_EQ(Read_File(sample), damaged);

    const RunResult repair = Run_Cli({"repair", sample});
    EXPECT_EQ(repair.code, 0) << repair.err;
    EXPECT_EQ(repair.out, "repaired: 3 1000\n");
    EXPECT_EQ(Run_Cli({"verify", sample}).out, kAllGood);
    EXPECT_EQ(Run_Cli({"repair", sample}).out, "repaired: none\n");
}

TEST_F(SampleTest, SavesKeepSectorsValid) {
    std::vector<std::string> setPalette = {"set-palette", sample, "85", "--kit", "2"};
    for (int i = 0; i < 15; ++i)
        setPalette.push_back("1F7C");
    ASSERT_EQ(Run_Cli(setPalette).code, 0);
    ASSERT_EQ(Run_Cli({"set-classes", sample, "0", "Verde", "Rosso"}).code, 0);
    EXPECT_EQ(Run_Cli({"verify", sample}).out, kAllGood);
    Expect_Only_Named_And_Check_Bytes({{Kit_Pos(85, 2), 30}, {Home_Pos(0), 2}, {Away_Pos(0), 2}});
    EXPECT_EQ(Run_Cli({"palette", sample, "85", "--kit", "2"}).out,
              "1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C 1F7C\n");
}

// No sector was valid before, so no check bytes are made up: only the named bytes change.
TEST_F(SampleTest, ZeroFilledImageChangesOnlyTheNamedBytes) {
    const Bytes zeros(original.size(), 0);
    Write_File(sample, zeros);
    std::vector<std::string> setPalette = {"set-palette", sample, "0", "--kit", "1"};
    for (int i = 0; i < 15; ++i)
        setPalette.push_back("FF7F");
    ASSERT_EQ(Run_Cli(setPalette).code, 0);
    ASSERT_EQ(Run_Cli({"set-classes", sample, "94", "Nero", "Celeste"}).code, 0);
    Bytes expected = zeros;
    for (int i = 0; i < 30; ++i)
        expected[Kit_Pos(0, 1) - 1 + i] = i % 2 ? 0x7F : 0xFF;
    expected[Home_Pos(94) - 1] = 0x21;
    expected[Home_Pos(94)] = 0x04;
    expected[Away_Pos(94) - 1] = 0xE0;
    expected[Away_Pos(94)] = 0x7F;
    EXPECT_EQ(Diff_Positions(Read_File(sample), expected), std::vector<std::size_t>{});
}

TEST_F(SampleTest, RefusesToReplaceAFileWithoutForce) {
    const RunResult again = Run_Cli({"sample", sample, "--sectors", "1137"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
    EXPECT_EQ(Read_File(sample), original);

    const RunResult forced = Run_Cli({"sample", sample, "--sectors", "1137", "--force"});
    EXPECT_EQ(forced.code, 0) << forced.err;
    EXPECT_EQ(Read_File(sample).size(), 1137 * kSector);
    EXPECT_EQ(Run_Cli({"verify", sample}).code, 0);
}

TEST_F(SampleTest, ProgressOnlyOnATerminalOutsideCi) {
    RunOptions terminal;
    terminal.stderrTerminal = true;
    const RunResult shown = Run_Cli({"verify", sample}, terminal);
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.err.find("100%"), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("MB/s"), std::string::npos) << shown.err;

    terminal.env = {{"CI", "true"}};
    const RunResult ci = Run_Cli({"repair", sample}, terminal);
    EXPECT_EQ(ci.code, 0);
    EXPECT_EQ(ci.err, "");
}

} // namespace
} // namespace clitest
