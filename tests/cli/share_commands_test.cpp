// make-patch, export-patch, apply-patch: patches carry exactly the changes, and whatever is wrong
// with a patch or the image, nothing is written.

#include "cli_harness.h"

#include "palettefile.h"

#include <fstream>

#include <sys/resource.h>
#include <sys/stat.h>

namespace clitest {
namespace {

constexpr std::size_t kBlockCheck = 0x9320; // 0-based offset of a PPF's block check
const std::vector<std::string> kWhite(15, "FF7F");

Bytes Le(std::uint64_t v, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

Bytes Ppf1(std::initializer_list<Bytes> records) {
    Bytes out = {'P', 'P', 'F', '1', '0', 0};
    out.resize(56, ' ');
    for (const Bytes& r : records)
        out.insert(out.end(), r.begin(), r.end());
    return out;
}

class PatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Run_Cli({"sample", original}).code, 0);
        sample = Read_File(original);
    }
    std::string Copy(const std::string& name, const Bytes& bytes) {
        const std::string path = dir.file(name);
        Write_File(path, bytes);
        return path;
    }
    std::string Copy(const std::string& name) { return Copy(name, sample); }
    void Set_White(const std::string& image, const std::string& team, int kit) {
        std::vector<std::string> args = {"set-palette", image, team, "--kit", std::to_string(kit)};
        args.insert(args.end(), kWhite.begin(), kWhite.end());
        ASSERT_EQ(Run_Cli(args).code, 0);
    }

    TempDir dir;
    std::string original = dir.file("sample.bin");
    Bytes sample;
};

TEST_F(PatchTest, MadePatchGivesTheChangedCopyAndUndoTakesItBack) {
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "0", 1);
    Set_White(changed, "85", 2);
    const std::string ppf = dir.file("out.ppf");
    const RunResult made =
        Run_Cli({"make-patch", original, changed, ppf, "--description", "Maglie bianche"});
    ASSERT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(made.out.rfind(ppf + "\t", 0), 0u) << made.out;

    const std::string target = Copy("target.bin");
    const RunResult applied = Run_Cli({"apply-patch", target, ppf});
    ASSERT_EQ(applied.code, 0) << applied.err;
    EXPECT_EQ(applied.out, "Descrizione: Maglie bianche\nApplicata: out.ppf\n");
    EXPECT_EQ(applied.err, "");
    EXPECT_EQ(Read_File(target), Read_File(changed));

    const RunResult undone = Run_Cli({"apply-patch", target, ppf, "--undo"});
    ASSERT_EQ(undone.code, 0) << undone.err;
    EXPECT_EQ(Read_File(target), sample);
    // Both were saves of the journal.
    ASSERT_EQ(Run_Cli({"undo", target}).code, 0);
    EXPECT_EQ(Read_File(target), Read_File(changed));
    ASSERT_EQ(Run_Cli({"undo", target}).code, 0);
    EXPECT_EQ(Read_File(target), sample);
}

TEST_F(PatchTest, ExportedJournalPatchGivesTheSavedImage) {
    const std::string saved = Copy("saved.bin");
    Set_White(saved, "Italy", 2);
    ASSERT_EQ(Run_Cli({"set-classes", saved, "3", "Rosso", "Blu"}).code, 0);
    Set_White(saved, "40", 1);
    ASSERT_EQ(Run_Cli({"undo", saved}).code, 0);
    const std::string ppf = dir.file("journal.ppf");
    const RunResult exported = Run_Cli({"export-patch", saved, ppf});
    ASSERT_EQ(exported.code, 0) << exported.err;

    const std::string target = Copy("target.bin");
    ASSERT_EQ(Run_Cli({"apply-patch", target, ppf}).code, 0);
    EXPECT_EQ(Read_File(target), Read_File(saved));
    ASSERT_EQ(Run_Cli({"apply-patch", target, ppf, "--undo"}).code, 0);
    EXPECT_EQ(Read_File(target), sample);
}

// Applying a patch is a save like the others, with the same journal options.
TEST_F(PatchTest, ApplyTakesTheJournalOptionsOfEverySave) {
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "0", 1);
    const std::string ppf = dir.file("out.ppf");
    ASSERT_EQ(Run_Cli({"make-patch", original, changed, ppf}).code, 0);

    const std::string unrecorded = Copy("unrecorded.bin");
    const RunResult plain = Run_Cli({"apply-patch", unrecorded, ppf, "--no-journal"});
    ASSERT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(Read_File(unrecorded), Read_File(changed));
    EXPECT_FALSE(fs::exists(unrecorded + ".journal"));

    const std::string kept = Copy("kept.bin");
    Set_White(kept, "5", 2);
    Set_White(kept, "6", 2); // the journal folds only past a slack over --keep
    EXPECT_EQ(Run_Cli({"apply-patch", kept, ppf, "--keep", "x"}).code, 2);
    // The kits saved share a sector with the patch, whose check bytes it replaces: forced, and
    // made valid again.
    const RunResult one =
        Run_Cli({"apply-patch", kept, ppf, "--keep", "1", "--force", "--keep-sectors-valid"});
    ASSERT_EQ(one.code, 0) << one.err;
    const std::string history = Run_Cli({"history", kept}).out;
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_NE(history.find("\tPatch out.ppf\t"), std::string::npos) << history;
}

TEST_F(PatchTest, ExportOverTheImageOrItsJournalWritesNothing) {
    const std::string saved = Copy("saved.bin");
    Set_White(saved, "Italy", 2);
    const std::string journal = saved + ".journal";
    const std::string link = dir.file("link.bin");
    fs::create_symlink(saved, link);
    for (const std::string& out : {saved, journal, link}) {
        const Bytes image = Read_File(saved), kept = Read_File(journal);
        const RunResult r = Run_Cli({"export-patch", saved, out});
        EXPECT_EQ(r.code, 1) << out;
        EXPECT_NE(r.err.find("nessuna patch scritta"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(Read_File(saved), image) << out;
        EXPECT_EQ(Read_File(journal), kept) << out;
    }
}

// What a name reaches decides: a link is followed and stays a link; only regular files are
// replaced, and a dangling link's target is made.
struct TargetCase {
    std::string name;
    std::function<void(const std::string& out, const std::string& dir)> make;
    std::string says; // "" when the patch is written, at `lands`
    std::string lands;
};
void PrintTo(const TargetCase& c, std::ostream* os) {
    *os << c.name;
}

class PatchTarget : public PatchTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(PatchTarget, OnlyRegularFilesAreReplaced) {
    const TargetCase& c = GetParam();
    const std::string saved = Copy("saved.bin");
    Set_White(saved, "Italy", 2);
    const std::string out = dir.file("out.ppf");
    c.make(out, dir.path());
    const bool link = fs::is_symlink(out);
    const RunResult r = Run_Cli({"export-patch", saved, out});
    EXPECT_EQ(fs::is_symlink(out), link);
    if (!c.says.empty()) {
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nulla è stato scritto"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        return;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes written = Read_File(dir.file(c.lands));
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 5), (Bytes{'P', 'P', 'F', '3', '0'}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatchTarget,
    ::testing::Values(TargetCase{"fifo",
                                 [](const std::string& out, const std::string&) {
                                     ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
                                 },
                                 "è una FIFO", ""},
                      TargetCase{"linkToADevice",
                                 [](const std::string& out, const std::string&) {
                                     fs::create_symlink("/dev/null", out);
                                 },
                                 "è un dispositivo", ""},
                      // The tool's stdout is a pipe here.
                      TargetCase{"linkToStdout",
                                 [](const std::string& out, const std::string&) {
                                     fs::create_symlink("/proc/self/fd/1", out);
                                 },
                                 "è una FIFO", ""},
                      TargetCase{"folder",
                                 [](const std::string& out, const std::string&) {
                                     fs::create_directory(out);
                                 },
                                 "è una cartella", ""},
                      TargetCase{"linkToAFile",
                                 [](const std::string& out, const std::string& dir) {
                                     Write_File(dir + "/real.ppf", Bytes{1});
                                     fs::create_symlink("real.ppf", out);
                                 },
                                 "", "real.ppf"},
                      TargetCase{"danglingLink",
                                 [](const std::string& out, const std::string&) {
                                     fs::create_symlink("made.ppf", out);
                                 },
                                 "", "made.ppf"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PatchTest, MadePatchNeverReplacesAJournal) {
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "0", 1);
    const std::string journal = changed + ".journal";
    const Bytes kept = Read_File(journal);
    for (const std::string& out : {journal, original + ".journal"}) {
        const RunResult r = Run_Cli({"make-patch", original, changed, out});
        EXPECT_EQ(r.code, 1) << out;
        EXPECT_NE(r.err.find("sostituirebbe il registro dei salvataggi"), std::string::npos)
            << r.err;
    }
    EXPECT_EQ(Read_File(journal), kept);
    EXPECT_FALSE(fs::exists(original + ".journal"));
    EXPECT_EQ(Run_Cli({"history", changed}).code, 0);
}

TEST_F(PatchTest, ImagesOfDifferentSizesAreAUsageError) {
    Bytes longer = sample;
    longer.resize(sample.size() + kSector);
    const RunResult r = Run_Cli({"make-patch", original, Copy("long.bin", longer), dir.file("p")});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("dimensioni diverse"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("p")));
}

struct RefusedCase {
    std::string name;
    std::function<Bytes(const Bytes& goodPatch, std::size_t imageSize)> patch;
    std::string says;
    bool forceTakesIt;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedPatch : public PatchTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedPatch, WritesNothingAndSaysWhy) {
    const RefusedCase& c = GetParam();
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "10", 1);
    const std::string good = dir.file("good.ppf");
    ASSERT_EQ(Run_Cli({"make-patch", original, changed, good}).code, 0);
    const std::string ppf = Copy("bad.ppf", c.patch(Read_File(good), sample.size()));

    // The block check is the one part of a patch a wrong image can fail; the others fail anywhere.
    Bytes other = sample;
    other[kBlockCheck + 7] ^= 1;
    const std::string target = Copy("target.bin", c.name == "anotherImage" ? other : sample);
    const Bytes before = Read_File(target);
    const RunResult r = Run_Cli({"apply-patch", target, ppf});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nulla è stato scritto"), std::string::npos) << r.err;
    EXPECT_EQ(Read_File(target), before);
    EXPECT_FALSE(fs::exists(target + ".journal"));
    EXPECT_EQ(Run_Cli({"apply-patch", target, ppf, "--force"}).code, c.forceTakesIt ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPatch,
    ::testing::Values(
        RefusedCase{"notAPatch",
                    [](const Bytes&, std::size_t) {
                        return Bytes{'I', 'P', 'S'};
                    },
                    "Non è una patch PPF", false},
        RefusedCase{
            "truncated",
            [](const Bytes& good, std::size_t) { return Bytes(good.begin(), good.end() - 3); },
            "Patch troncata", false},
        RefusedCase{"malformedFlag",
                    [](const Bytes& good, std::size_t) {
                        Bytes b = good;
                        b[57] = 9;
                        return b;
                    },
                    "Patch non valida", false},
        RefusedCase{"pastTheEnd",
                    [](const Bytes&, std::size_t size) {
                        return Ppf1({Le(1, 4), {1, 0xAA}, Le(size - 1, 4), {2, 1, 2}});
                    },
                    "Il record 2", false},
        RefusedCase{"anotherImage", [](const Bytes& good, std::size_t) { return good; },
                    "un'altra immagine", true}),
    [](const auto& info) { return info.param.name; });

TEST_F(PatchTest, PrintsDescriptionAndFileIdWithoutControlCharacters) {
    Bytes ppf2 = {'P', 'P', 'F', '2', '0', 1};
    const std::string description = "Titolo\x1b[2J";
    ppf2.insert(ppf2.end(), description.begin(), description.end());
    ppf2.resize(56, ' ');
    const Bytes size = Le(sample.size(), 4);
    ppf2.insert(ppf2.end(), size.begin(), size.end());
    ppf2.insert(ppf2.end(), sample.begin() + kBlockCheck, sample.begin() + kBlockCheck + 1024);
    const std::string diz = "Riga 1\r\nRiga 2";
    for (const std::string& part :
         {std::string("@BEGIN_FILE_ID.DIZ"), diz, std::string("@END_FILE_ID.DIZ")})
        ppf2.insert(ppf2.end(), part.begin(), part.end());
    const Bytes length = Le(diz.size(), 4);
    ppf2.insert(ppf2.end(), length.begin(), length.end());

    const std::string target = Copy("target.bin");
    const RunResult r = Run_Cli({"apply-patch", target, Copy("p.ppf", ppf2)});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Descrizione: Titolo?[2J\nFILE_ID.DIZ:\nRiga 1\nRiga 2\nApplicata: p.ppf\n");
}

// The image is opened before anything of the patch is printed, and the patch's name and
// description cannot forge a line of their own.
TEST_F(PatchTest, ApplyOpensTheImageFirstAndPrintsNamesHarmlessly) {
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "0", 1);
    const std::string ppf = dir.file("p\x1b[2J\nApplicata: x.ppf");
    ASSERT_EQ(
        Run_Cli({"make-patch", original, changed, ppf, "--description", "Una\nApplicata: y"}).code,
        0);
    const RunResult missing = Run_Cli({"apply-patch", dir.file("missing.bin"), ppf});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.bin"), std::string::npos) << missing.err;

    const RunResult applied = Run_Cli({"apply-patch", Copy("target.bin"), ppf});
    ASSERT_EQ(applied.code, 0) << applied.err;
    EXPECT_EQ(applied.out, "Descrizione: Una Applicata: y\nApplicata: p?[2J Applicata: x.ppf\n");
}

// A sector another program damaged and a repair mended differs from the original only in its
// check bytes: not part of the user's changes, unless asked for.
TEST_F(PatchTest, ExportLeavesRepairsOutUnlessAsked) {
    Bytes damaged = sample;
    damaged[1000 * kSector + 2100] ^= 0xFF; // in sector 1000's ECC
    const std::string saved = Copy("saved.bin", damaged);
    ASSERT_EQ(Run_Cli({"repair", saved}).code, 0);
    Set_White(saved, "Italy", 2);
    const std::string ppf = dir.file("p.ppf");

    const RunResult left = Run_Cli({"export-patch", saved, ppf});
    ASSERT_EQ(left.code, 0) << left.err;
    EXPECT_NE(left.err.find("(EDC/ECC): 1000 (--with-repairs li include)"), std::string::npos)
        << left.err;
    const std::string target = Copy("target.bin", damaged);
    ASSERT_EQ(Run_Cli({"apply-patch", target, ppf}).code, 0);
    Bytes expected = Read_File(saved);
    expected[1000 * kSector + 2100] ^= 0xFF;
    EXPECT_EQ(Read_File(target), expected);

    const RunResult with = Run_Cli({"export-patch", saved, ppf, "--with-repairs"});
    ASSERT_EQ(with.code, 0) << with.err;
    EXPECT_EQ(with.err, "");
    const std::string whole = Copy("whole.bin", damaged);
    ASSERT_EQ(Run_Cli({"apply-patch", whole, ppf}).code, 0);
    EXPECT_EQ(Read_File(whole), Read_File(saved));
}

// A patch of many tiny records, in any order and overlapping, is walked from its file: memory
// does not grow with it (it once took 13 times the patch's size).
TEST_F(PatchTest, LargePatchAppliesInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "memory figures mean nothing under ASan";
#endif
    constexpr std::uint64_t kRecords = 10'000'000; // 10 bytes each: 100 MB
    const std::uint64_t size = sample.size();
    const std::string ppf = dir.file("big.ppf");
    {
        std::ofstream out(ppf, std::ios::binary);
        Bytes head = {'P', 'P', 'F', '3', '0', 2};
        head.resize(60, ' ');
        head[56] = head[57] = head[58] = head[59] = 0; // BIN, no block check, no undo data
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        Bytes chunk;
        for (std::uint64_t i = 0; i < kRecords; ++i) {
            // Backwards over the image, again and again: the last record at a position wins.
            const Bytes offset = Le((kRecords - 1 - i) % size, 8);
            chunk.insert(chunk.end(), offset.begin(), offset.end());
            chunk.push_back(1);
            chunk.push_back(std::uint8_t(i));
            if (chunk.size() >= (1 << 20) || i + 1 == kRecords) {
                out.write(reinterpret_cast<const char*>(chunk.data()),
                          std::streamsize(chunk.size()));
                chunk.clear();
            }
        }
    }
    const std::string target = Copy("target.bin");
    const RunResult r = Run_Cli({"apply-patch", target, ppf, "--write-as-is", "--no-journal"});
    ASSERT_EQ(r.code, 0) << r.err;
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 128 * 1024) << "KiB at most";
    const Bytes patched = Read_File(target);
    for (const std::uint64_t at : {std::uint64_t(0), std::uint64_t(1134 * kSector + 7), size - 1})
        EXPECT_EQ(patched[at], std::uint8_t(kRecords - 1 - at)) << at;
}

TEST_F(PatchTest, DamagedSectorsAreRefusedUnlessToldWhatToDo) {
    // User data of sector 1134 changed without its check bytes.
    const Bytes ppf = Ppf1({Le(1134 * kSector + 100, 4), {2, 0x12, 0x34}});
    const std::string refused = Copy("refused.bin");
    const RunResult plain = Run_Cli({"apply-patch", refused, Copy("p.ppf", ppf)});
    EXPECT_EQ(plain.code, 1);
    EXPECT_NE(plain.err.find("(EDC/ECC) i settori ora validi 1134: nulla è stato scritto"),
              std::string::npos)
        << plain.err;
    EXPECT_NE(plain.err.find("--write-as-is"), std::string::npos) << plain.err;
    EXPECT_EQ(plain.out, "");
    EXPECT_EQ(Read_File(refused), sample);
    EXPECT_FALSE(fs::exists(refused + ".journal"));

    const RunResult asIs = Run_Cli({"apply-patch", refused, dir.file("p.ppf"), "--write-as-is"});
    ASSERT_EQ(asIs.code, 0) << asIs.err;
    EXPECT_NE(asIs.err.find("danneggiati ora (EDC/ECC): 1134"), std::string::npos) << asIs.err;
    EXPECT_EQ(Run_Cli({"verify", refused}).code, 1);

    const std::string kept = Copy("kept.bin");
    const RunResult valid =
        Run_Cli({"apply-patch", kept, dir.file("p.ppf"), "--keep-sectors-valid"});
    ASSERT_EQ(valid.code, 0) << valid.err;
    EXPECT_EQ(valid.err, "");
    EXPECT_EQ(valid.out, "Applicata: p.ppf\nSettori ricalcolati: 1134\n");
    EXPECT_EQ(Run_Cli({"verify", kept}).code, 0);
    EXPECT_EQ(Read_File(kept)[1134 * kSector + 101], 0x34);
    EXPECT_EQ(
        Run_Cli({"apply-patch", kept, dir.file("p.ppf"), "--keep-sectors-valid", "--write-as-is"})
            .code,
        2);
}

} // namespace
} // namespace clitest

namespace clitest {
namespace {

class PaletteCommands : public PatchTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PaletteCommands, ExportedKitImportsIntoAnotherTeam) {
    const std::string image = Copy("image.bin");
    const std::string file = dir.file("kit." + GetParam());
    const RunResult exported = Run_Cli({"export-palette", image, "0", "--kit", "1", file});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, file + "\n");
    const RunResult imported = Run_Cli({"import-palette", image, file, "Spain", "--kit", "2"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Run_Cli({"palette", image, "Spain", "--kit", "2"}).out,
              Run_Cli({"palette", image, "0", "--kit", "1"}).out);
    EXPECT_NE(Run_Cli({"history", image})
                  .out.find("Importa tavolozza kit." + GetParam() + " in Spain, 2^ Divisa"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Formats, PaletteCommands, ::testing::ValuesIn([] {
                             std::vector<std::string> extensions;
                             for (const vt::PaletteFormatRow& row : vt::Palette_Formats())
                                 extensions.emplace_back(row.extension);
                             return extensions;
                         }()));

TEST_F(PatchTest, PaletteOfAnotherCountOrFormatWritesNothing) {
    const std::string image = Copy("image.bin");
    std::string pal = "JASC-PAL\r\n0100\r\n16\r\n";
    for (int i = 0; i < 16; ++i)
        pal += "1 2 3\r\n";
    const RunResult wrong = Run_Cli(
        {"import-palette", image, Copy("p.pal", Bytes(pal.begin(), pal.end())), "3", "--kit", "1"});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_NE(wrong.err.find("16 colori invece di 15"), std::string::npos) << wrong.err;
    EXPECT_EQ(Run_Cli({"import-palette", image, Copy("p.png", Bytes{1}), "3", "--kit", "1"}).code,
              2);
    EXPECT_EQ(Read_File(image), sample);
    EXPECT_FALSE(fs::exists(image + ".journal"));
}

TEST_F(PatchTest, BatchExportsNumberTheNamesTeamsShare) {
    // Scotland and England get Ireland's stored name (all three are 14 bytes).
    Bytes same = sample;
    const Bytes ireland(sample.begin() + 2003981 - 1, sample.begin() + 2003981 - 1 + 14);
    Poke(same, 2003965, ireland);
    Poke(same, 2003937, ireland);
    const std::string image = Copy("same.bin", same);
    const std::string out = dir.file("out");
    fs::create_directory(out);

    const RunResult kits = Run_Cli({"export", image, "--all", "--dir", out});
    ASSERT_EQ(kits.code, 0) << kits.err;
    const std::string first = out + "/PS_IRELAND.ADD\n" + out + "/PS_IRELAND (2).ADD\n" + out +
                              "/PS_WALES.ADD\n" + out + "/PS_IRELAND (3).ADD\n";
    EXPECT_EQ(kits.out.substr(0, first.size()), first);
    EXPECT_EQ(std::count(kits.out.begin(), kits.out.end(), '\n'), 86);
    EXPECT_EQ(Read_File(out + "/PS_IRELAND (2).ADD").size(), 122u);

    const RunResult palettes =
        Run_Cli({"export-palette", image, "--all", "--dir", out, "--format", "gpl"});
    ASSERT_EQ(palettes.code, 0) << palettes.err;
    EXPECT_EQ(std::count(palettes.out.begin(), palettes.out.end(), '\n'), 172);
    EXPECT_NE(palettes.out.find(out + "/PS_IRELAND (3)_2.gpl\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(out + "/PS_IRELAND_1.gpl"));
    EXPECT_EQ(Run_Cli({"export-palette", image, "--all", "--dir", out, "--format", "png"}).code, 2);
}

// What was written before a failure is named, so that the user knows what is there.
TEST_F(PatchTest, BatchExportStoppedByAFailureNamesWhatItWrote) {
    const std::string out = dir.file("out");
    fs::create_directories(out + "/PS_IRELAND_2.gpl"); // no file can take its place
    const RunResult r =
        Run_Cli({"export-palette", original, "--all", "--dir", out, "--format", "gpl"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, out + "/PS_IRELAND_1.gpl\n");
    EXPECT_TRUE(fs::exists(out + "/PS_IRELAND_1.gpl"));
    EXPECT_NE(r.err.find("PS_IRELAND_2.gpl"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------------------------
// xdelta, BPS and IPS

bool Have_Xdelta3() {
    return std::system("command -v xdelta3 >/dev/null 2>&1") == 0;
}

TEST_F(PatchTest, OtherFormatsAreMadeByNameOrFormatAndAppliedByContent) {
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "Italy", 2);
    const Bytes want = Read_File(changed);
    const std::vector<std::vector<std::string>> makes = {{"p.xdelta"},
                                                         {"p.VCDIFF"},
                                                         {"p.xd3"},
                                                         {"p.bps"},
                                                         {"p.ips"},
                                                         {"p.dat", "--format", "bps"},
                                                         {"p.ppf.ips", "--format", "xdelta"}};
    for (const auto& make : makes) {
        const std::string out = dir.file(make[0]);
        std::vector<std::string> args = {"make-patch", original, changed, out};
        args.insert(args.end(), make.begin() + 1, make.end());
        const RunResult made = Run_Cli(args);
        ASSERT_EQ(made.code, 0) << make[0] << made.err;
        EXPECT_EQ(made.out.rfind(out + "\t", 0), 0u) << made.out;
        const std::string target = Copy("target.bin");
        fs::remove(target + ".journal");
        const RunResult applied = Run_Cli({"apply-patch", target, out});
        ASSERT_EQ(applied.code, 0) << make[0] << applied.err;
        EXPECT_NE(applied.out.find("Applicata: " + make[0]), std::string::npos) << applied.out;
        EXPECT_EQ(applied.err.find("nulla nella patch controlla") == std::string::npos,
                  make[0] != "p.ips")
            << applied.err;
        EXPECT_EQ(Read_File(target), want) << make[0];
        ASSERT_EQ(Run_Cli({"undo", target}).code, 0);
        EXPECT_EQ(Read_File(target), sample) << make[0];
    }
}

TEST_F(PatchTest, AnUnknownExtensionWithoutFormatIsBadUsageAfterTheTargetChecks) {
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "Italy", 2);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"make-patch", original, changed, dir.file("p.txt")},
          {"export-patch", changed, dir.file("p.txt")},
          {"make-patch", original, changed, dir.file("p"), "--format", "zip"}}) {
        const RunResult r = Run_Cli(args);
        EXPECT_EQ(r.code, 2) << args[0] << r.err;
        EXPECT_NE(r.err.find("ormato"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.file("p.txt")));
    EXPECT_FALSE(fs::exists(dir.file("p")));
    // The image and its journal are refused first, whatever their extension.
    const Bytes kept = Read_File(changed + ".journal");
    for (const std::string& out : {changed, changed + ".journal"}) {
        EXPECT_EQ(Run_Cli({"export-patch", changed, out}).code, 1) << out;
        EXPECT_EQ(Run_Cli({"make-patch", original, changed, out}).code, 1) << out;
    }
    EXPECT_EQ(Read_File(changed + ".journal"), kept);
}

TEST_F(PatchTest, ExportedXdeltaBpsAndIpsTurnAnUntouchedCopyIntoTheSavedImage) {
    const std::string saved = Copy("saved.bin");
    Set_White(saved, "Italy", 2);
    Set_White(saved, "0", 1);
    for (const std::string name : {"saves.xdelta", "saves.bps", "saves.ips"}) {
        ASSERT_EQ(Run_Cli({"export-patch", saved, dir.file(name)}).code, 0) << name;
        const std::string fresh = Copy("fresh.bin");
        fs::remove(fresh + ".journal");
        const RunResult r = Run_Cli({"apply-patch", fresh, dir.file(name)});
        ASSERT_EQ(r.code, 0) << name << r.err;
        EXPECT_EQ(Read_File(fresh), Read_File(saved)) << name;
    }
}

TEST_F(PatchTest, Xdelta3AndWeReadEachOthersPatches) {
    if (!Have_Xdelta3())
        GTEST_SKIP() << "xdelta3 is not installed (Debian package xdelta3): not judged against it";
    const std::string changed = Copy("changed.bin");
    Set_White(changed, "Italy", 2);
    const std::string theirs = dir.file("theirs.xdelta");
    ASSERT_EQ(
        std::system(
            ("xdelta3 -e -f -s '" + original + "' '" + changed + "' '" + theirs + "'").c_str()),
        0);
    const std::string target = Copy("target.bin");
    const RunResult applied = Run_Cli({"apply-patch", target, theirs});
    ASSERT_EQ(applied.code, 0) << applied.err;
    EXPECT_NE(applied.out.find("Nomi nella patch: "), std::string::npos) << applied.out;
    EXPECT_EQ(Read_File(target), Read_File(changed));

    // With no output to tell the names on, nothing is written.
    const std::string quiet = Copy("quiet.bin");
    RunOptions closed;
    closed.closed = {1};
    EXPECT_EQ(Run_Cli({"apply-patch", quiet, theirs}, closed).code, 1);
    EXPECT_EQ(Read_File(quiet), sample);

    // For another image: the window checksums fail and nothing is written, --force or not.
    Bytes otherBytes = sample;
    otherBytes[kSector * 20 + 100] ^= 1;
    const std::string other = Copy("other.bin", otherBytes);
    for (const bool force : {false, true}) {
        std::vector<std::string> args = {"apply-patch", other, theirs};
        if (force)
            args.push_back("--force");
        const RunResult refused = Run_Cli(args);
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.err.find("Adler-32"), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("nulla è stato scritto"), std::string::npos) << refused.err;
        EXPECT_EQ(Read_File(other), otherBytes);
    }

    const std::string ours = dir.file("ours.xdelta");
    ASSERT_EQ(Run_Cli({"make-patch", original, changed, ours}).code, 0);
    const std::string out = dir.file("out.bin");
    ASSERT_EQ(
        std::system(("xdelta3 -d -f -s '" + original + "' '" + ours + "' '" + out + "'").c_str()),
        0);
    EXPECT_EQ(Read_File(out), Read_File(changed));
}

} // namespace
} // namespace clitest
