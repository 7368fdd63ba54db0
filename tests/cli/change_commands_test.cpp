// diff: what changes between two images, in the game's terms.

#include "cli_harness.h"

#include <filesystem>

#include <sys/resource.h>

namespace clitest {
namespace {

using ChangeCommands = CliTest;

TEST_F(ChangeCommands, DiffNamesEachChangeByTeamThenCounts) {
    Fixture other = fixture;
    other.At(Kit_Pos(10, 1) + 2) = 0x1F; // Italy, kit 1, slot 2
    other.At(Kit_Pos(10, 1) + 3) = 0x00;
    other.At(Away_Pos(10)) = 0xE0; // Celeste
    other.At(Away_Pos(10) + 1) = 0x7F;
    other.At(kTeamRows[10].offset + 1) = 0x6E; // ITALY -> OTALY
    other.At(100 * 2352 + 2351) ^= 0xFF;       // a byte in a sector's ECC
    const std::string b = dir.file("b.bin");
    other.Save(b);

    const RunResult r = Run_Cli({"diff", image, b});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string expected = "Italy\n"
                                 "  1^ Divisa, colore 2: " +
                                 F().Kit_Text(10, 1).substr(4, 4) +
                                 " -> 1F00\n"
                                 "  classe AWAY: " +
                                 F().Class_Name(Away_Pos(10)) +
                                 " -> Celeste\n"
                                 "  nome (lista 2d): \"ITALY\" -> \"OTALY\"\n"
                                 "  nome (lista 3d): \"ITALY\" -> \"OTALY\"\n"
                                 "modifiche: 4 (colori 1, classi 1, nomi 2)\n";
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    // The fixture's sectors are random bytes, not valid sectors: no check bytes to tell apart.
    EXPECT_NE(r.out.find("altri byte cambiati: 1 (settori 100)\n"), std::string::npos) << r.out;

    const RunResult json = Run_Cli({"diff", image, b, "--json"});
    ASSERT_EQ(json.code, 0) << json.err;
    EXPECT_EQ(
        json.out.rfind("{\"format\":null,\"description\":null,\"state\":null,\"changes\":[", 0), 0u)
        << json.out;
    EXPECT_NE(json.out.find("{\"kind\":\"palette\",\"team\":10,\"name\":\"Italy\",\"kit\":1,"
                            "\"slot\":2,\"old\":\"" +
                            F().Kit_Text(10, 1).substr(4, 4) + "\",\"new\":\"1F00\"}"),
              std::string::npos);
    EXPECT_NE(json.out.find("{\"kind\":\"name\",\"team\":10,\"list\":\"3d\",\"old\":\"ITALY\","
                            "\"new\":\"OTALY\"}"),
              std::string::npos);
    EXPECT_NE(json.out.find("\"other\":{\"bytes\":1,\"sectors\":[100]}}"), std::string::npos);
}

TEST_F(ChangeCommands, DiffOfImagesOfOtherSizesIsBadUsage) {
    Bytes shorter = F().bytes();
    shorter.pop_back();
    const std::string b = dir.file("short.bin");
    Write_File(b, shorter);
    const RunResult r = Run_Cli({"diff", image, b});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("stessa dimensione"), std::string::npos) << r.err;
    EXPECT_EQ(Run_Cli({"diff", image, image}).out.find("modifiche: 0"), 0u);
}

} // namespace
} // namespace clitest

namespace clitest {
namespace {

// Two sample images (valid sectors) whose teams differ everywhere the source was changed.
class ImportTeams : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Run_Cli({"sample", target}).code, 0);
        ASSERT_EQ(Run_Cli({"sample", source}).code, 0);
        Bytes bytes = Read_File(source);
        for (int team : {10, 11, 80}) // Italy, Czech, and a team further down
            for (int kit : {1, 2})
                for (int i = 0; i < 30; ++i)
                    bytes[std::size_t(Kit_Pos(team, kit) - 1 + i)] = std::uint8_t(team + i);
        for (int team3d : {10, 11, 56}) {
            Poke(bytes, Home_Pos(team3d), {0x21, 0x04}); // Nero
            Poke(bytes, Away_Pos(team3d), {0xE0, 0x03}); // Verde
        }
        Write_File(source, bytes);
        // Keep the source's sectors valid as a real image's are.
        ASSERT_EQ(Run_Cli({"repair", source, "--no-journal"}).code, 0);
        before = Read_File(target);
    }

    // Positions of the image that differ from before, outside `allowed` ranges and check bytes.
    std::vector<std::size_t> Changed_Outside(const std::vector<std::pair<int, int>>& allowed) {
        std::vector<std::size_t> outside;
        for (std::size_t pos : Diff_Positions(before, Read_File(target))) {
            const bool inField = std::any_of(allowed.begin(), allowed.end(), [&](auto r) {
                return int(pos) >= r.first && int(pos) < r.first + r.second;
            });
            const bool checkBytes = (pos - 1) % 2352 >= 2064;
            if (!inField && !checkBytes)
                outside.push_back(pos);
        }
        return outside;
    }

    TempDir dir;
    std::string target = dir.file("target.bin");
    std::string source = dir.file("source.bin");
    Bytes before;
};

TEST_F(ImportTeams, CopiesOnlyTheNamedTeamsAsOneSaveThatUndoTakesBack) {
    const RunResult r = Run_Cli({"import-teams", target, source, "--team", "Italy"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Italy\n  1^ Divisa, colore 1: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  classe AWAY: "), std::string::npos);
    EXPECT_EQ(r.out.find("Czech"), std::string::npos);
    EXPECT_EQ(
        Changed_Outside(
            {{Kit_Pos(10, 1), 30}, {Kit_Pos(10, 2), 30}, {Home_Pos(10), 2}, {Away_Pos(10), 2}}),
        std::vector<std::size_t>{});
    EXPECT_EQ(Run_Cli({"verify", target}).code, 0);
    EXPECT_EQ(Run_Cli({"diff", target, source}).out.find("Italy"), std::string::npos);
    ASSERT_EQ(Run_Cli({"undo", target}).code, 0);
    EXPECT_EQ(Read_File(target), before);
}

TEST_F(ImportTeams, PalettesOrClassesAloneAndThreeDimensionalTeams) {
    ASSERT_EQ(Run_Cli({"import-teams", target, source, "--team", "Czech", "--palettes"}).code, 0);
    EXPECT_EQ(Changed_Outside({{Kit_Pos(11, 1), 30}, {Kit_Pos(11, 2), 30}}),
              std::vector<std::size_t>{});
    // A team of the 3D list alone can be named for its classes only.
    const std::string only3d = kTeamRows[56].text;
    ASSERT_LT(kTeamRows[56].index2d, 0);
    EXPECT_EQ(Run_Cli({"import-teams", target, source, "--team", only3d}).code, 2);
    ASSERT_EQ(Run_Cli({"import-teams", target, source, "--team", only3d, "--classes"}).code, 0);
    EXPECT_EQ(
        Changed_Outside(
            {{Kit_Pos(11, 1), 30}, {Kit_Pos(11, 2), 30}, {Home_Pos(56), 2}, {Away_Pos(56), 2}}),
        std::vector<std::size_t>{});
}

TEST_F(ImportTeams, AClashingSourcePairWritesNothingAndUsageIsChecked) {
    Bytes bytes = Read_File(source);
    Poke(bytes, Away_Pos(10), {0x21, 0x04}); // Nero over Nero
    Write_File(source, bytes);
    const RunResult r = Run_Cli({"import-teams", target, source, "--team", "Italy"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("nulla è stato scritto"), std::string::npos) << r.err;
    EXPECT_EQ(Read_File(target), before);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"import-teams", target, source},
          {"import-teams", target, source, "--all", "--team", "Italy"},
          {"import-teams", target, source, "--team", "Atlantis"}})
        EXPECT_EQ(Run_Cli(bad).code, 2) << bad.back();
    EXPECT_EQ(Read_File(target), before);
}

TEST_F(ImportTeams, RestorePutsBackOneTeamsOriginalBytesAndNothingElse) {
    EXPECT_EQ(Run_Cli({"restore", target, "Italy"}).code, 1); // nothing saved yet
    ASSERT_EQ(Run_Cli({"import-teams", target, source, "--team", "Italy", "--team", "Czech"}).code,
              0);
    const RunResult kit = Run_Cli({"restore", target, "Italy", "--kit", "2"});
    ASSERT_EQ(kit.code, 0) << kit.err;
    EXPECT_EQ(kit.out.find("1^ Divisa"), std::string::npos) << kit.out;
    ASSERT_EQ(Run_Cli({"restore", target, "Italy"}).code, 0);
    EXPECT_EQ(
        Changed_Outside(
            {{Kit_Pos(11, 1), 30}, {Kit_Pos(11, 2), 30}, {Home_Pos(11), 2}, {Away_Pos(11), 2}}),
        std::vector<std::size_t>{});
    for (int pos : {Kit_Pos(10, 1), Kit_Pos(10, 2), Home_Pos(10), Away_Pos(10)})
        EXPECT_EQ(Read_File(target)[std::size_t(pos - 1)], before[std::size_t(pos - 1)]) << pos;
    EXPECT_EQ(Run_Cli({"restore", target, "Italy"}).code, 1);
    EXPECT_EQ(Run_Cli({"verify", target}).code, 0);
    ASSERT_EQ(Run_Cli({"undo", target, "--steps", "2"}).code, 0);
    const std::string left = Run_Cli({"diff", target, source}).out;
    EXPECT_EQ(left.find("Italy"), std::string::npos) << left; // as imported again
    EXPECT_EQ(left.find("Czech"), std::string::npos) << left;
}

TEST_F(ImportTeams, PatchInfoTellsWhatAPatchChangesAndWhetherItFits) {
    const std::string patch = dir.file("kits.ppf");
    ASSERT_EQ(Run_Cli({"make-patch", target, source, patch, "--description", "Kits"}).code, 0);
    const RunResult r = Run_Cli({"patch-info", patch, "--image", target});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("formato: ppf3\ndescrizione: Kits\nstato: applicabile\nItaly\n", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("\nCzech\n"), std::string::npos);
    EXPECT_EQ(Read_File(target), before); // nothing written

    const RunResult applied = Run_Cli({"patch-info", patch, "--image", source, "--json"});
    ASSERT_EQ(applied.code, 0) << applied.err;
    EXPECT_EQ(applied.out.rfind("{\"format\":\"ppf3\",\"description\":\"Kits\","
                                "\"state\":\"applied\",\"changes\":[]",
                                0),
              0u)
        << applied.out;

    const RunResult alone = Run_Cli({"patch-info", patch, "--json"});
    ASSERT_EQ(alone.code, 0) << alone.err;
    EXPECT_NE(alone.out.find("\"state\":null"), std::string::npos);
    EXPECT_NE(alone.out.find("{\"kind\":\"palette\",\"team\":10,\"name\":\"Italy\",\"kit\":1,"
                             "\"slot\":1,\"old\":\""),
              std::string::npos)
        << alone.out;
}

// Without the image each format lists what it states outright; xdelta and BPS say so. Other
// bytes: the two unchanged ones between kits that our xdelta and IPS writers keep inside a
// stretch, and for BPS the one byte it gives of a slot whose other byte was already Bayer
// Monaco's (a SourceRead): a field given in part counts only its bytes given.
TEST_F(ImportTeams, PatchInfoWithoutTheImageListsWhatThePatchStates) {
    const std::pair<std::string, std::string> cases[] = {
        {"xdelta", "{\"bytes\":8,\"sectors\":[1134,1136]}"},
        {"bps", "{\"bytes\":1,\"sectors\":[1136]}"},
        {"ips", "{\"bytes\":8,\"sectors\":[1134,1136]}"}};
    for (const auto& [format, other] : cases) {
        const std::string patch = dir.file("kits." + format);
        ASSERT_EQ(Run_Cli({"make-patch", target, source, patch}).code, 0) << format;
        const RunResult json = Run_Cli({"patch-info", patch, "--json"});
        ASSERT_EQ(json.code, 0) << json.err;
        // Italy's kit 1 slot 1 was given bytes 10 and 11.
        EXPECT_EQ(json.out.rfind("{\"format\":\"" + format +
                                     "\",\"description\":null,\"state\":null,\"changes\":["
                                     "{\"kind\":\"palette\",\"team\":10,\"name\":\"Italy\","
                                     "\"kit\":1,\"slot\":1,\"old\":null,\"new\":\"0A0B\"}",
                                 0),
                  0u)
            << json.out;
        EXPECT_NE(json.out.find("{\"kind\":\"classes\",\"team\":56,\"name\":\"" +
                                std::string(kTeamRows[56].text) +
                                "\",\"side\":\"away\",\"old\":null,\"new\":\"Verde\"}"),
                  std::string::npos)
            << json.out;
        EXPECT_NE(json.out.find("],\"check_bytes\":{\"sectors\":[]},\"other\":" + other + "}\n"),
                  std::string::npos)
            << json.out;
        ASSERT_EQ(kTeamRows[89].index2d, 80);
        EXPECT_EQ(json.out.find("\"team\":80,\"name\":\"" + std::string(kTeamRows[89].text) +
                                "\",\"kit\":2,\"slot\":10,") == std::string::npos,
                  format == "bps");
        const RunResult text = Run_Cli({"patch-info", patch});
        ASSERT_EQ(text.code, 0) << text.err;
        const std::string stated = "\nsolo i byte che la patch dà per esteso: quelli che copia da "
                                   "altrove si vedono con --image\nItaly\n";
        EXPECT_EQ(text.out.find(stated) != std::string::npos, format != "ips") << text.out;
    }
    EXPECT_EQ(Read_File(target), before);
}

TEST_F(ImportTeams, PatchInfoOfXdelta3sPatchWithAndWithoutTheImage) {
    if (std::system("command -v xdelta3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdelta3 is not installed";
    const std::string patch = dir.file("kits.xdelta");
    ASSERT_EQ(
        std::system(("xdelta3 -e -f -s '" + target + "' '" + source + "' '" + patch + "'").c_str()),
        0);
    const RunResult alone = Run_Cli({"patch-info", patch});
    ASSERT_EQ(alone.code, 0) << alone.err;
    EXPECT_EQ(alone.out.rfind("formato: xdelta\ndescrizione: ", 0), 0u) << alone.out;
    const RunResult r = Run_Cli({"patch-info", patch, "--image", target});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("formato: xdelta\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("stato: applicabile\nItaly\n"), std::string::npos) << r.out;
    EXPECT_NE(Run_Cli({"patch-info", patch, "--image", source}).out.find("già applicata"),
              std::string::npos);
}

// A patch cut short fails with the reason, named after its file; what is no patch, and what
// cannot be read, each say so.
TEST_F(ImportTeams, PatchInfoOfADamagedPatchFailsAndSaysWhy) {
    struct Case {
        const char* file;
        std::size_t cut; // bytes taken off the end
        const char* why;
    } cases[] = {{"kits.xdelta", 5, "Patch xdelta non valida: la finestra 1 va oltre la fine"},
                 {"kits.bps", 1, "Patch BPS non valida: la sua CRC32 non torna"},
                 {"kits.ips", 1, "Patch IPS non valida: manca \"EOF\" alla fine"},
                 {"kits.ppf", 5, "Patch troncata"}};
    for (const Case& c : cases) {
        const std::string patch = dir.file(c.file);
        ASSERT_EQ(Run_Cli({"make-patch", target, source, patch}).code, 0) << c.file;
        Bytes bytes = Read_File(patch);
        bytes.resize(bytes.size() - c.cut);
        Write_File(patch, bytes);
        const RunResult r = Run_Cli({"patch-info", patch});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_NE(r.err.find("\"" + patch + "\": " + c.why), std::string::npos) << r.err;
    }
    Write_File(dir.file("notes.txt"), std::string("PATCHES TO COME"));
    const RunResult text = Run_Cli({"patch-info", dir.file("notes.txt")});
    EXPECT_EQ(text.code, 1);
    EXPECT_NE(text.err.find("Patch IPS non valida"), std::string::npos) << text.err;
    Write_File(dir.file("notes.txt"), std::string("no patch at all"));
    EXPECT_NE(Run_Cli({"patch-info", dir.file("notes.txt")})
                  .err.find("non è una patch PPF, xdelta, BPS o IPS"),
              std::string::npos);
    const RunResult missing = Run_Cli({"patch-info", dir.file("missing.bps")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Impossibile aprire"), std::string::npos) << missing.err;
}

// Two patches made from the sample: one for Italy's kit 1, one for Czech's, and a third that
// gives Italy's kit 1 other colours.
class SeveralPatches : public ImportTeams {
  protected:
    std::string Patch_Of(int team, const std::string& colour, const std::string& name) {
        const std::string copy = dir.file(name + ".bin");
        std::filesystem::copy_file(target, copy);
        std::vector<std::string> args = {"set-palette", copy, std::to_string(team), "--kit", "1"};
        for (int i = 0; i < 15; ++i)
            args.push_back(colour);
        args.push_back("--no-journal");
        EXPECT_EQ(Run_Cli(args).code, 0);
        const std::string patch = dir.file(name);
        EXPECT_EQ(Run_Cli({"make-patch", target, copy, patch}).code, 0);
        return patch;
    }
};

TEST_F(SeveralPatches, AreAppliedAsOneSaveWithValidSectorsAndMergeIntoOnePatch) {
    const std::string italy = Patch_Of(10, "1F00", "italy.ppf");
    const std::string czech = Patch_Of(11, "E003", "czech.ips");
    const RunResult r = Run_Cli({"apply-patch", target, italy, czech});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Run_Cli({"verify", target}).code, 0); // both kits lie in one sector
    EXPECT_EQ(Run_Cli({"palette", target, "10"}).out.substr(0, 4), "1F00");
    EXPECT_EQ(Run_Cli({"palette", target, "11"}).out.substr(0, 4), "E003");
    const Bytes both = Read_File(target);
    ASSERT_EQ(Run_Cli({"undo", target}).code, 0); // one undo takes both back
    EXPECT_EQ(Read_File(target), before);

    for (const std::string out : {"both.ppf", "both.xdelta", "both.bps"}) {
        const RunResult merged = Run_Cli({"merge-patches", target, dir.file(out), italy, czech});
        ASSERT_EQ(merged.code, 0) << merged.err;
        ASSERT_EQ(Run_Cli({"apply-patch", target, dir.file(out)}).code, 0) << out;
        EXPECT_EQ(Read_File(target), both) << out;
        ASSERT_EQ(Run_Cli({"undo", target}).code, 0);
    }
}

TEST_F(SeveralPatches, ImportTeamsTakesSingleTeamsFromAPatch) {
    const std::string italy = Patch_Of(10, "1F00", "italy.ppf");
    const std::string czech = Patch_Of(11, "E003", "czech.ips");
    const std::string both = dir.file("both.bps");
    ASSERT_EQ(Run_Cli({"merge-patches", target, both, italy, czech}).code, 0);
    const RunResult r = Run_Cli({"import-teams", target, both, "--team", "Czech"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Czech\n", 0), 0u) << r.out;
    EXPECT_EQ(Run_Cli({"palette", target, "11"}).out.substr(0, 4), "E003");
    EXPECT_EQ(Changed_Outside({{Kit_Pos(11, 1), 30}}), std::vector<std::size_t>{});
    EXPECT_EQ(Run_Cli({"verify", target}).code, 0);

    // Half of it in, the BPS's check of its original fails; all of it in, it changes nothing.
    EXPECT_EQ(Run_Cli({"import-teams", target, both, "--team", "Italy"}).code, 1);
    ASSERT_EQ(Run_Cli({"undo", target}).code, 0);
    ASSERT_EQ(Run_Cli({"apply-patch", target, both}).code, 0);
    const Bytes applied = Read_File(target);
    const RunResult again = Run_Cli({"import-teams", target, both, "--all"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(Read_File(target), applied);
}

TEST_F(SeveralPatches, ConflictsAreNamedByFieldUnlessTheLaterWins) {
    const std::string red = Patch_Of(10, "1F00", "red.ppf");
    const std::string blue = Patch_Of(10, "007C", "blue.ppf");
    const RunResult r = Run_Cli({"apply-patch", target, red, blue});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Italy, 1^ Divisa, colore 1: red.ppf e blue.ppf"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nulla è stato scritto"), std::string::npos);
    EXPECT_EQ(Read_File(target), before);
    // The same value twice is no conflict.
    EXPECT_EQ(Run_Cli({"apply-patch", target, red, red}).code, 0);
    ASSERT_EQ(Run_Cli({"undo", target}).code, 0);

    ASSERT_EQ(Run_Cli({"apply-patch", target, red, blue, "--later-wins"}).code, 0);
    EXPECT_EQ(Run_Cli({"palette", target, "10"}).out.substr(0, 4), "007C");
    EXPECT_EQ(Run_Cli({"apply-patch", target, red, blue, "--undo"}).code, 2);
    EXPECT_EQ(Run_Cli({"merge-patches", target, dir.file("out.txt"), red, blue}).code, 2);
}

// Two patches that each rewrite the user data of every sector: a merge holds a few bytes for each
// changed byte (it once took a map node, about 70 bytes, for each).
TEST_F(SeveralPatches, MergeOfLargePatchesHoldsLittleForEachByte) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory figures mean nothing under ASan";
#endif
    constexpr std::size_t kFrom = 24, kCount = 2040; // inside the user data of either mode
    const std::size_t sectors = before.size() / kSector;
    const auto ips = [&](std::uint8_t value, const std::string& name) {
        Bytes patch = {'P', 'A', 'T', 'C', 'H'};
        for (std::size_t s = 0; s < sectors; ++s) {
            const std::size_t at = s * kSector + kFrom;
            patch.insert(patch.end(),
                         {std::uint8_t(at >> 16), std::uint8_t(at >> 8), std::uint8_t(at),
                          std::uint8_t(kCount >> 8), std::uint8_t(kCount)});
            patch.insert(patch.end(), kCount, value);
        }
        patch.insert(patch.end(), {'E', 'O', 'F'});
        Write_File(dir.file(name), patch);
        return dir.file(name);
    };
    const std::string one = ips(1, "one.ips"), two = ips(2, "two.ips");
    const std::string merged = dir.file("merged.ips");
    const RunResult r =
        Run_Cli({"merge-patches", target, merged, one, two, "--later-wins", "--format", "ips"});
    ASSERT_EQ(r.code, 0) << r.err;
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 128 * 1024) << "KiB at most, for " << sectors * kCount << " bytes";
    ASSERT_EQ(Run_Cli({"apply-patch", target, merged, "--no-journal"}).code, 0);
    const Bytes patched = Read_File(target);
    for (const std::size_t s : {std::size_t(0), sectors / 2, sectors - 1})
        EXPECT_EQ(patched[s * kSector + kFrom + kCount - 1], 2) << s;
    EXPECT_EQ(Run_Cli({"verify", target}).code, 0);
}

} // namespace
} // namespace clitest
