// set-palette, import, export, set-classes: exactly the named bytes change, and failures write
// nothing.

#include "cli_harness.h"

#include "image.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include <sys/file.h>

namespace clitest {
namespace {

// The image with `run` at `pos`: what a write of exactly those bytes must leave.
Bytes With(Bytes image, int pos, const Bytes& run) {
    Poke(image, pos, run);
    return image;
}

const std::vector<std::string> kColours = {"FF7F", "2104", "e003", "FF03", "1F00",
                                           "007C", "E07F", "1f7c", "0000", "1234",
                                           "ABCD", "8000", "7FFF", "0F0F", "F0f0"};

std::string Joined(const std::vector<std::string>& colours) {
    std::string out;
    for (const std::string& c : colours)
        out += c;
    return out;
}

// ---- set-palette
// ---------------------------------------------------------------------------------

struct PaletteCase {
    std::string team; // as typed
    int index;
    int kit;
};
void PrintTo(const PaletteCase& c, std::ostream* os) {
    *os << c.team + " kit " + std::to_string(c.kit);
}

class SetPalette : public CliTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(SetPalette, WritesTheKitsThirtyBytesOnly) {
    const PaletteCase& c = GetParam();
    std::vector<std::string> args = {"set-palette", image, c.team, "--kit", std::to_string(c.kit)};
    args.insert(args.end(), kColours.begin(), kColours.end());
    const RunResult r = Run_Cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Lower-case digits give the same bytes as upper-case ones.
    EXPECT_EQ(Diff_Positions(Image_Bytes(),
                             With(F().bytes(), Kit_Pos(c.index, c.kit), Unhex(Joined(kColours)))),
              std::vector<std::size_t>{});
}

// The first and last team of each of the three tables, and a team named by its list text.
INSTANTIATE_TEST_SUITE_P(TableEdges, SetPalette,
                         ::testing::Values(PaletteCase{"0", 0, 1}, PaletteCase{"30", 30, 2},
                                           PaletteCase{"31", 31, 1}, PaletteCase{"53", 53, 2},
                                           PaletteCase{"54", 54, 1}, PaletteCase{"85", 85, 2},
                                           PaletteCase{"italy", 10, 2}));

// ---- import
// ----------------------------------------------------------------------------------------

const std::string kKit1 = "FF7F2104E003FF031F00007CE07F1F7C000012345678ABCDEF01FEDCBA98";
const std::string kKit2 = "0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E";

struct ImportCase {
    std::string name;
    std::string file; // the kit file's bytes
    int kit;
    std::string bytes; // hex of the bytes written at the kit's position; "" for "File non corretto"
};
void PrintTo(const ImportCase& c, std::ostream* os) {
    *os << c.name;
}

class Import : public CliTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(Import, FillsTheKitAsTheWindowDoes) {
    const ImportCase& c = GetParam();
    const std::string kitFile = dir.file("kit.ADD");
    Write_File(kitFile, c.file);
    const int team = 40;
    const RunResult r =
        Run_Cli({"import", image, kitFile, std::to_string(team), "--kit", std::to_string(c.kit)});
    if (c.bytes.empty()) {
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "File non corretto\n");
        EXPECT_EQ(Image_Bytes(), F().bytes());
        return;
    }
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        Diff_Positions(Image_Bytes(), With(F().bytes(), Kit_Pos(team, c.kit), Unhex(c.bytes))),
        std::vector<std::size_t>{});
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const std::string kLine = kKit1 + kKit2;
const std::string k57 = kKit1.substr(0, 57); // fourteen slots of four and one of one character

INSTANTIATE_TEST_SUITE_P(
    KitFiles, Import,
    ::testing::Values(
        ImportCase{"CrLfKit1", kLine + "\r\n", 1, kKit1},
        ImportCase{"CrLfKit2", kLine + "\r\n", 2, kKit2},
        ImportCase{"LoneLf", kLine + "\n", 2, kKit2}, ImportCase{"LoneCr", kLine + "\r", 1, kKit1},
        ImportCase{"NoLineEnd", kLine, 2, kKit2},
        ImportCase{"LastLineCounts", kKit2 + kKit1 + "\r\n" + kLine + "\n", 1, kKit1},
        ImportCase{"LongLineEnds", kKit1 + std::string(500, 'x') + kKit2 + "\r\n", 2, kKit2},
        ImportCase{"LowerCase", Lower(kLine) + "\r\n", 1, kKit1},
        // A one-character last slot is no colour: such a line is no kit we or others export.
        ImportCase{"ShortLastSlot", k57 + "\r\n", 2, ""},
        ImportCase{"Prose",
                   "Questa riga non contiene colori ma ne ha di caratteri a bizzeffe, "
                   "bastano per due divise intere e avanzano\r\n",
                   1, ""},
        ImportCase{"ProgramBytes",
                   "\x7f"
                   "ELF\x02\x01\x01" +
                       std::string(200, '\0') + "\n",
                   2, ""},
        ImportCase{"OneSlotNotHex", "FF7G" + kKit1.substr(4) + kKit2 + "\r\n", 1, ""},
        ImportCase{"TooShort", kKit1.substr(0, 56) + "\r\n", 1, ""},
        ImportCase{"EmptyFile", "", 1, ""},
        ImportCase{"EndsWithEmptyLine", kLine + "\r\n\r\n", 1, ""},
        ImportCase{"BlankSeparatedGroups",
                   "FF7F 2104 E003 FF03 1F00 007C E07F 1F7C 0000 1234 5678 ABCD\r\n", 1, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(CliTest, ImportTellsAnUnreadableKitFileFromAWrongOne) {
    const std::string folder = dir.file("folder.ADD");
    fs::create_directory(folder);
    for (const std::string& kitFile : {dir.file("missing.ADD"), folder}) {
        const RunResult r = Run_Cli({"import", image, kitFile, "0", "--kit", "1"});
        EXPECT_EQ(r.code, 1) << kitFile;
        EXPECT_EQ(r.err.find("File non corretto"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(kitFile), std::string::npos) << r.err;
    }
    EXPECT_EQ(Image_Bytes(), F().bytes());
}

// ---- export
// ----------------------------------------------------------------------------------------

TEST_F(CliTest, ExportThenImportCarriesTheKitsToAnotherTeam) {
    const int from = 37, to = 60; // "Usa": its stored name shows with two trailing blanks
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    const std::string kitFile = (out / "PS_Usa  .ADD").string();
    Write_File(kitFile, "an older file of the same name, to be replaced");

    const RunResult exported = Run_Cli({"export", image, "Usa", "--dir", out.string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, kitFile + "\n");
    const Bytes file = Read_File(kitFile);
    EXPECT_EQ(std::string(file.begin(), file.end()),
              F().Kit_Text(from, 1) + F().Kit_Text(from, 2) + "\r\n");
    EXPECT_EQ(Image_Bytes(), F().bytes());

    for (int kit : {1, 2}) {
        const RunResult r =
            Run_Cli({"import", image, kitFile, std::to_string(to), "--kit", std::to_string(kit)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    Bytes expected = With(F().bytes(), Kit_Pos(to, 1), Unhex(F().Kit_Text(from, 1)));
    expected = With(expected, Kit_Pos(to, 2), Unhex(F().Kit_Text(from, 2)));
    EXPECT_EQ(Diff_Positions(Image_Bytes(), expected), std::vector<std::size_t>{});
    EXPECT_EQ(Run_Cli({"palette", image, std::to_string(to), "--kit", "2"}).out,
              Run_Cli({"palette", image, std::to_string(from), "--kit", "2"}).out);
}

TEST_F(CliTest, ExportWithoutDirWritesIntoTheCurrentFolder) {
    RunOptions here;
    here.cwd = dir.path().string();
    const RunResult r =
        Run_Cli({"export", image, "85"}, here); // 2D "Boca Junior" shows as "Boca J"
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "PS_Boca J.ADD\n");
    EXPECT_EQ(Read_File(dir.path() / "PS_Boca J.ADD").size(), 122u);
}

TEST_F(CliTest, ExportRefusesANameOfOnlyDotsAndAMissingFolder) {
    const fs::path out = dir.path() / "out";
    fs::create_directory(out);
    const RunResult dots =
        Run_Cli({"export", image, "Roma", "--dir", out.string()}); // shows as "...."
    EXPECT_EQ(dots.code, 1);
    EXPECT_FALSE(dots.err.empty());
    EXPECT_EQ(dots.out, "");
    EXPECT_TRUE(fs::is_empty(out));

    const RunResult missing = Run_Cli({"export", image, "0", "--dir", (out / "nope").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(missing.err.empty());
    EXPECT_EQ(missing.out, "");
}

// ---- set-classes
// -----------------------------------------------------------------------------------

struct ClassesCase {
    std::string team;
    int index;
    std::string home, away;
    std::string homeName, awayName; // as shown by `classes` afterwards
};
void PrintTo(const ClassesCase& c, std::ostream* os) {
    *os << c.team + " " + c.home + " " + c.away;
}

class SetClasses : public CliTest, public ::testing::WithParamInterface<ClassesCase> {};

const ClassRow& Class_Named(const std::string& name) {
    for (const ClassRow& c : Class_Rows())
        if (name == c.name)
            return c;
    throw std::out_of_range(name);
}

TEST_P(SetClasses, WritesTheFourBytes) {
    const ClassesCase& c = GetParam();
    const RunResult r = Run_Cli({"set-classes", image, c.team, c.home, c.away});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const ClassRow& home = Class_Named(c.homeName);
    const ClassRow& away = Class_Named(c.awayName);
    Bytes expected = With(F().bytes(), Home_Pos(c.index), {home.lo, home.hi});
    expected = With(expected, Away_Pos(c.index), {away.lo, away.hi});
    EXPECT_EQ(Diff_Positions(Image_Bytes(), expected), std::vector<std::size_t>{});
    const RunResult shown = Run_Cli({"classes", image, c.team});
    EXPECT_EQ(shown.out, "HOME\t" + Hex(&home.lo, 1) + Hex(&home.hi, 1) + "\t" + c.homeName +
                             "\nAWAY\t" + Hex(&away.lo, 1) + Hex(&away.hi, 1) + "\t" + c.awayName +
                             "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Teams, SetClasses,
    ::testing::Values(ClassesCase{"0", 0, "Rosso", "Bianco", "Rosso", "Bianco"},
                      ClassesCase{"94", 94, "nero", "CELESTE", "Nero", "Celeste"},
                      ClassesCase{"Euro AllStars", 54, "Verde", "violetto", "Verde", "Violetto"},
                      ClassesCase{"portugal", 4, "Blu", "Giallo", "Blu", "Giallo"}));

struct ClashCase {
    std::string home, away, group;
};
void PrintTo(const ClashCase& c, std::ostream* os) {
    *os << c.home + " " + c.away;
}

class Clash : public CliTest, public ::testing::WithParamInterface<ClashCase> {};

TEST_P(Clash, IsRefusedNamingTheGroup) {
    const ClashCase& c = GetParam();
    const RunResult r = Run_Cli({"set-classes", image, "10", c.home, c.away});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("\"" + c.group + "\""), std::string::npos) << r.err;
    EXPECT_EQ(Image_Bytes(), F().bytes());
}

INSTANTIATE_TEST_SUITE_P(Groups, Clash,
                         ::testing::Values(ClashCase{"Bianco", "Giallo", "light"},
                                           ClashCase{"celeste", "BIANCO", "light"},
                                           ClashCase{"Rosso", "Violetto", "red"},
                                           ClashCase{"Blu", "Nero", "dark"},
                                           ClashCase{"Verde", "verde", "green"},
                                           ClashCase{"Nero", "Nero", "dark"}));

// ---- what refuses to write
// -------------------------------------------------------------------------

TEST_F(CliTest, ImageHeldByAnotherProcessIsInUse) {
    const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    std::vector<std::string> setPalette = {"set-palette", image, "0", "--kit", "1"};
    setPalette.insert(setPalette.end(), kColours.begin(), kColours.end());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"teams", image},
                                                 setPalette,
                                                 {"set-classes", image, "0", "Rosso", "Blu"}}) {
        const RunResult r = Run_Cli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err.rfind("Accesso negato, Immagine CD già aperta\n", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    ::close(fd);
    EXPECT_EQ(Image_Bytes(), F().bytes());
}

// The window's image: commands that only read go on beside it, between its saves, and say so.
TEST_F(CliTest, ReadersLookBesideTheEditorBetweenItsSaves) {
    const std::vector<std::vector<std::string>> readers = {{"teams", image},
                                                           {"classes", image, "0"}};
    std::vector<std::string> alone;
    for (const auto& args : readers)
        alone.push_back(Run_Cli(args).out);
    vt::Image editor;
    ASSERT_TRUE(editor.Open_Image(image, vt::OpenMode::MustExist, vt::Access::Editor).ok);
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const RunResult r = Run_Cli(readers[i]);
        EXPECT_EQ(r.code, 0) << readers[i][0] << ": " << r.err;
        EXPECT_EQ(r.out, alone[i]);
        EXPECT_EQ(r.err, "Attenzione: \"" + image +
                             "\" è aperta nell'editor: letta com'è ora sul disco, senza le "
                             "modifiche che l'editor non ha ancora salvato\n");
    }
    const RunResult write = Run_Cli({"set-classes", image, "0", "Rosso", "Blu"});
    EXPECT_EQ(write.code, 1);
    EXPECT_EQ(write.err.rfind("Accesso negato, Immagine CD già aperta\n", 0), 0u) << write.err;
    {
        const auto saving = editor.Hold_For_Save();
        ASSERT_TRUE(saving) << saving.error();
        const RunResult r = Run_Cli({"teams", image});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err.rfind("Accesso negato, Immagine CD già aperta\n", 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    editor.Close_Image();
    EXPECT_EQ(Image_Bytes(), F().bytes());
}

TEST_F(CliTest, MissingImageIsAnErrorAndStaysMissing) {
    const std::string missing = dir.file("missing.bin");
    const std::string kitFile = dir.file("kit.ADD");
    Write_File(kitFile, kKit1 + kKit2 + "\r\n");
    std::vector<std::string> setPalette = {"set-palette", missing, "0", "--kit", "1"};
    setPalette.insert(setPalette.end(), kColours.begin(), kColours.end());
    const std::vector<std::vector<std::string>> commands = {
        {"teams", missing},
        {"palette", missing, "0"},
        {"classes", missing, "0"},
        {"export", missing, "0", "--dir", dir.path().string()},
        setPalette,
        {"import", missing, kitFile, "0", "--kit", "1"},
        {"set-classes", missing, "0", "Rosso", "Blu"},
        {"verify", missing},
        {"repair", missing}};
    for (const auto& args : commands) {
        const RunResult r = Run_Cli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find(missing), std::string::npos) << args[0] << ": " << r.err;
        EXPECT_FALSE(fs::exists(missing)) << args[0];
    }
}

// A file far shorter than the image would only grow by the write: nothing is written.
TEST_F(CliTest, ShortImageIsNotWritten) {
    const std::string small = dir.file("small.bin");
    const Bytes before(4096, 0x5A);
    Write_File(small, before);
    std::vector<std::string> setPalette = {"set-palette", small, "0", "--kit", "1"};
    setPalette.insert(setPalette.end(), kColours.begin(), kColours.end());
    // Each names the furthest byte its save would write.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {setPalette, Kit_Pos(0, 1) + 29},
        {{"set-classes", small, "0", "Rosso", "Blu"}, Away_Pos(0) + 1}};
    for (const auto& [args, last] : cases) {
        const RunResult r = Run_Cli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err, "L'immagine " + small + " è troppo corta (4096 byte) per la posizione " +
                             std::to_string(last) + ": nessun byte scritto\n")
            << args[0];
    }
    EXPECT_EQ(Read_File(small), before);
}

// ---- bad usage
// -------------------------------------------------------------------------------------

struct UsageCase {
    std::string name;
    std::vector<std::string> args; // "IMG", "KIT" and "OUT" stand for files of the test
};
void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class BadUsage : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(BadUsage, ExitsTwoAndWritesNothing) {
    const std::string kitFile = dir.file("kit.ADD");
    Write_File(kitFile, kKit1 + kKit2 + "\r\n");
    const std::string out = dir.file("new.bin");
    std::vector<std::string> args;
    for (const std::string& a : GetParam().args)
        args.push_back(a == "IMG" ? image : a == "KIT" ? kitFile : a == "OUT" ? out : a);
    const RunResult r = Run_Cli(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(Image_Bytes(), F().bytes());
    EXPECT_FALSE(fs::exists(out));
}

std::vector<std::string> Set_Palette_Args(std::vector<std::string> head, std::size_t colours,
                                          std::string last = {}) {
    head.insert(head.end(), kColours.begin(), kColours.begin() + static_cast<long>(colours));
    if (!last.empty())
        head.push_back(last);
    return head;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadUsage,
    ::testing::Values(
        UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"paint", "IMG"}},
        UsageCase{"NoImage", {"teams"}}, UsageCase{"TooManyArguments", {"teams", "IMG", "IMG"}},
        UsageCase{"UnknownList", {"teams", "IMG", "--list", "4d"}},
        UsageCase{"UnknownOption", {"teams", "IMG", "--kit", "1"}},
        UsageCase{"OptionWithoutValue", {"palette", "IMG", "0", "--kit"}},
        UsageCase{"IndexPastList", {"palette", "IMG", "86"}},
        UsageCase{"NegativeIndex", {"palette", "IMG", "-1"}},
        UsageCase{"TeamOnlyIn3D", {"palette", "IMG", "Euro AllStars"}},
        UsageCase{"UnknownTeam", {"export", "IMG", "Atlantis"}},
        UsageCase{"IndexPast3DList", {"classes", "IMG", "95"}},
        UsageCase{"BadKit", {"palette", "IMG", "0", "--kit", "3"}},
        UsageCase{"FourteenColours",
                  Set_Palette_Args({"set-palette", "IMG", "0", "--kit", "1"}, 14)},
        UsageCase{"NotAColour",
                  Set_Palette_Args({"set-palette", "IMG", "0", "--kit", "1"}, 14, "FF7G")},
        UsageCase{"ShortColour",
                  Set_Palette_Args({"set-palette", "IMG", "0", "--kit", "1"}, 14, "FF7")},
        UsageCase{"SetPaletteWithoutKit", Set_Palette_Args({"set-palette", "IMG", "0"}, 15)},
        UsageCase{"ImportWithoutKit", {"import", "IMG", "KIT", "0"}},
        UsageCase{"UnknownClass", {"set-classes", "IMG", "0", "Bianco", "Arancio"}},
        UsageCase{"TooFewSampleSectors", {"sample", "OUT", "--sectors", "1136"}},
        UsageCase{"TooManySampleSectors", {"sample", "OUT", "--sectors", "913046"}},
        UsageCase{"SampleSectorsNotANumber", {"sample", "OUT", "--sectors", "12x"}}),
    [](const auto& info) { return info.param.name; });

TEST(CliHelp, ToolAndEveryCommandHaveHelp) {
    const std::vector<std::string> commands = {"teams",  "palette", "set-palette", "export",
                                               "import", "classes", "set-classes", "sample",
                                               "verify", "repair"};
    const RunResult tool = Run_Cli({"--help"});
    EXPECT_EQ(tool.code, 0);
    for (const std::string& c : commands) {
        EXPECT_NE(tool.out.find("  " + c + " "), std::string::npos) << c;
        const RunResult r = Run_Cli({c, "--help"});
        EXPECT_EQ(r.code, 0) << c;
        EXPECT_EQ(r.out.rfind("Uso: velmora-tinto-cli " + c + " ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliHelp, ItalianPlaceholdersInLinesOfEightyColumns) {
    const RunResult tool = Run_Cli({"--help"});
    std::vector<std::string> texts = {tool.out};
    std::istringstream lines(tool.out);
    for (std::string line; std::getline(lines, line);) // "  name SYNOPSIS" rows name the commands
        if (line.size() > 2 && line.rfind("  ", 0) == 0 && std::islower(uint8_t(line[2])))
            texts.push_back(Run_Cli({line.substr(2, line.find(' ', 2) - 2), "--help"}).out);
    ASSERT_GE(texts.size(), 19u);
    const std::regex english(R"(\b(IMAGE|TEAM|KITFILE|DIR|OUT|TEXT|ORIGINAL|MODIFIED)\b)");
    for (const std::string& text : texts) {
        EXPECT_FALSE(std::regex_search(text, english)) << text;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
                return (uint8_t(c) & 0xC0) != 0x80; // UTF-8 continuation bytes share a column
            });
            EXPECT_LE(columns, 80) << line;
        }
    }
    EXPECT_NE(texts[0].find("SQUADRA: indice da 0"), std::string::npos);
    EXPECT_NE(texts[0].find("  palette IMMAGINE SQUADRA [--kit 1|2] [--json]\n"),
              std::string::npos);
}

TEST(UnknownTeam, IsToldWithTheClosestNames) {
    const RunResult boca = Run_Cli({"palette", "IMG", "boca"});
    EXPECT_EQ(boca.code, 2);
    EXPECT_EQ(boca.err, "Squadra sconosciuta nella lista 2D: \"boca\" (indice da 0 a 85 o nome "
                        "della lista)\nForse: Boca Junior\n");
    const RunResult classes = Run_Cli({"classes", "IMG", "euro allstar"});
    EXPECT_NE(classes.err.find("\nForse: Euro AllStars\n"), std::string::npos) << classes.err;
    const RunResult far = Run_Cli({"export", "IMG", "Atlantis"});
    EXPECT_EQ(far.err.find("Forse"), std::string::npos) << far.err;
}

} // namespace
} // namespace clitest
