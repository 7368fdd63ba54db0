// history, undo and redo over the journal: each kind of save taken back and done again byte for
// byte, and the journals that must not be used.

#include "cli_harness.h"

#include "faults.h"
#include "image.h"
#include "palette.h"

namespace clitest {
namespace {

std::vector<std::string> Fifteen(const std::string& colour) {
    return std::vector<std::string>(15, colour);
}

std::vector<std::string> Joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        const RunResult r = Run_Cli({"sample", image});
        ASSERT_EQ(r.code, 0) << r.err;
        original = Read_File(image);
        Write_File(kitFile, "1F00" + std::string(4 * 29, '0') + "\r\n");
    }

    // Runs a command that must succeed.
    void Ok(const std::vector<std::string>& args) {
        const RunResult r = Run_Cli(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    void Save_Palette(int team, const std::string& colour, const std::string& path = "") {
        Ok(Joined({"set-palette", path.empty() ? image : path, std::to_string(team), "--kit", "1"},
                  Fifteen(colour)));
    }
    std::string History() { return Run_Cli({"history", image}).out; }

    TempDir dir;
    std::string image = dir.file("sample.bin");
    std::string kitFile = dir.file("PS_TEST.ADD");
    Bytes original;
};

struct SaveCase {
    std::string name;
    std::vector<std::string> args; // IMAGE and KIT stand for the files
    std::string what;              // as history names it
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class EverySave : public JournalTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(EverySave, IsTakenBackAndDoneAgainWhole) {
    if (GetParam().name == "repair") { // a damaged sector to repair
        Bytes damaged = original;
        damaged[1100 * kSector + 100] ^= 0xFF;
        Write_File(image, damaged);
        original = damaged;
    }
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        a = a == "IMAGE" ? image : a == "KIT" ? kitFile : a;
    Ok(args);
    const Bytes saved = Read_File(image);
    ASSERT_NE(saved, original);
    EXPECT_EQ(History().substr(0, 2), "1\t");
    EXPECT_NE(History().find("\t" + GetParam().what + "\t\n"), std::string::npos) << History();

    const RunResult undone = Run_Cli({"undo", image});
    ASSERT_EQ(undone.code, 0) << undone.err;
    EXPECT_EQ(Read_File(image), original);
    EXPECT_NE(History().find("\t" + GetParam().what + "\tundone\n"), std::string::npos);

    Ok({"redo", image});
    EXPECT_EQ(Read_File(image), saved);
    EXPECT_EQ(Run_Cli({"verify", image}).code, GetParam().name == "no check bytes" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EverySave,
    ::testing::Values(
        SaveCase{"set-palette",
                 Joined({"set-palette", "IMAGE", "Boca Junior", "--kit", "2"}, Fifteen("1F7C")),
                 "Palette Boca Junior, 2^ Divisa"},
        SaveCase{
            "set-classes", {"set-classes", "IMAGE", "94", "Nero", "Celeste"}, "Classi Boca Junior"},
        SaveCase{"import",
                 {"import", "IMAGE", "KIT", "Italy", "--kit", "1"},
                 "Importa PS_TEST.ADD in Italy"},
        SaveCase{"repair", {"repair", "IMAGE"}, "Riparazione 1 settore"}),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(JournalTest, StepsTakeBackAllOrNothing) {
    std::vector<Bytes> states{original};
    for (const char* colour : {"1F00", "E003", "007C"}) {
        Save_Palette(0, colour);
        states.push_back(Read_File(image));
    }
    Ok({"undo", image, "--steps", "2"});
    EXPECT_EQ(Read_File(image), states[1]);

    // More than there is: nothing written, exit 1.
    for (const auto& [command, steps] :
         std::vector<std::pair<std::string, std::string>>{{"redo", "3"}, {"undo", "2"}}) {
        const RunResult r = Run_Cli({command, image, "--steps", steps});
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_NE(r.err.find("nulla è stato scritto"), std::string::npos) << r.err;
        EXPECT_EQ(Read_File(image), states[1]);
    }
    Ok({"redo", image});
    EXPECT_EQ(Read_File(image), states[2]);

    // A new save drops what could have been redone.
    Save_Palette(1, "FF03");
    const RunResult redo = Run_Cli({"redo", image});
    EXPECT_EQ(redo.code, 1);
    EXPECT_NE(redo.err.find("Nessun salvataggio da ripristinare"), std::string::npos) << redo.err;
    Ok({"undo", image, "--steps", "3"});
    EXPECT_EQ(Read_File(image), original);
    EXPECT_EQ(Run_Cli({"undo", image}).code, 1);
}

TEST_F(JournalTest, ASaveThatChangesNothingLeavesNoRecord) {
    Save_Palette(0, "1F00");
    const Bytes saved = Read_File(image);
    Save_Palette(0, "1F00"); // the same colours again
    const std::string history = History();
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    const RunResult undo = Run_Cli({"undo", image});
    EXPECT_EQ(undo.code, 0) << undo.err;
    EXPECT_EQ(undo.err, "");
    EXPECT_EQ(Read_File(image), original);
    Ok({"redo", image});
    EXPECT_EQ(Read_File(image), saved);
}

TEST_F(JournalTest, UndoRefusesBytesChangedByHand) {
    Save_Palette(0, "1F00");
    Bytes changed = Read_File(image);
    changed[expected::Kit_Pos(0, 1) - 1] ^= 0x01;
    Write_File(image, changed);

    const RunResult r = Run_Cli({"undo", image});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(Read_File(image), changed);
}

TEST_F(JournalTest, AnotherImagesJournalIsNotUsed) {
    Save_Palette(0, "1F00");
    const std::string other = dir.file("other.bin");
    Write_File(other, original);
    fs::copy_file(image + ".journal", other + ".journal");

    // The other image does not hold what the journal's last save wrote.
    const RunResult undo = Run_Cli({"undo", other});
    EXPECT_EQ(undo.code, 1);
    EXPECT_EQ(Read_File(other), original);
    const RunResult read = Run_Cli({"palette", other, "0"});
    EXPECT_EQ(read.code, 0);
    EXPECT_FALSE(read.err.empty()); // warned
    EXPECT_EQ(Read_File(other), original);

    // Its own save starts a journal of its own; the foreign one is kept aside.
    Save_Palette(0, "E003", other);
    Ok({"undo", other});
    EXPECT_EQ(Read_File(other), original);
    EXPECT_TRUE(fs::exists(other + ".journal.old"));
}

TEST_F(JournalTest, ATornLastRecordIsDropped) {
    Save_Palette(0, "1F00");
    const Bytes first = Read_File(image);
    const auto journalSize = fs::file_size(image + ".journal");
    Save_Palette(1, "E003");
    // The second record loses its end, as in a crash while it was appended.
    fs::resize_file(image + ".journal", (journalSize + fs::file_size(image + ".journal")) / 2);
    Write_File(image, first);

    const std::string history = History();
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    Ok({"undo", image});
    EXPECT_EQ(Read_File(image), original);
}

TEST_F(JournalTest, ADamagedRecordInTheMiddleIsToldNotSkipped) {
    Save_Palette(0, "1F00");
    const auto firstEnd = fs::file_size(image + ".journal");
    Save_Palette(1, "E003");
    const auto secondEnd = fs::file_size(image + ".journal");
    Save_Palette(2, "007C");
    Bytes journal = Read_File(image + ".journal");
    journal[(firstEnd + secondEnd) / 2] ^= 0xFF; // inside the second record
    Write_File(image + ".journal", journal);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"history", image},
                                                 {"export-patch", image, dir.file("saves.ppf")}}) {
        const RunResult r = Run_Cli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find("danneggiato"), std::string::npos) << args[0] << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.file("saves.ppf")));
}

TEST_F(JournalTest, HistoryAsJson) {
    Save_Palette(0, "1F00");
    Ok({"set-classes", image, "10", "Bianco", "Nero"});
    Ok({"undo", image});
    const RunResult r = Run_Cli({"history", image, "--json"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"journal\":\"" + image + ".journal\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"id\":1,\"time\":\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"what\":\"Palette Ireland, 1^ Divisa\",\"list\":\"2d\",\"team\":0,"
                         "\"undone\":false}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"what\":\"Classi Italy\",\"list\":\"3d\",\"team\":10,\"undone\":true}"),
              std::string::npos)
        << r.out;
}

// A file name goes into the journal as it is; printed, it can neither drive a terminal nor make
// up history lines.
TEST_F(JournalTest, FileNamesInTheJournalArePrintedHarmless) {
    const std::string palette = dir.file("a\tb\x1b[2J\nc.gpl");
    Ok({"export-palette", image, "0", palette, "--kit", "1"});
    Ok({"import-palette", image, palette, "1", "--kit", "1"});
    const std::string shown = "Importa tavolozza a b?[2J c.gpl in ";

    const std::string history = History();
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
    EXPECT_EQ(std::count(history.begin(), history.end(), '\t'), 3) << history;
    EXPECT_NE(history.find("\t" + shown), std::string::npos) << history;
    const RunResult json = Run_Cli({"history", image, "--json"});
    EXPECT_NE(json.out.find("\"what\":\"Importa tavolozza a\\tb\\u001B[2J\\nc.gpl in "),
              std::string::npos)
        << json.out;

    for (const char* step : {"undo", "redo"}) {
        const RunResult r = Run_Cli({step, image});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
    }
}

TEST_F(JournalTest, NoJournalMeansNothingToUndo) {
    Ok(Joined({"set-palette", image, "0", "--kit", "1", "--no-journal"}, Fifteen("1F00")));
    EXPECT_EQ(History(), "");
    const RunResult r = Run_Cli({"undo", image});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(Read_File(image), original);
}

// A save that died after writing the image, before its record was marked done.
void Die_In_A_Save(const std::string& image) {
    const pid_t child = ::fork();
    if (child == 0) {
        vt::Io_Faults() = {};
        vt::Io_Faults().dieAtStep = 3; // record appended and flushed, the image written
        vt::Image open;
        if (!open.Open_Image(image, vt::OpenMode::MustExist))
            ::_exit(2);
        ::_exit(vt::Save_Kit_Palette(open, 0, 1, std::string(60, 'F')) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), vt::kDiedAtStep);
}

TEST_F(JournalTest, AReaderTakesBackAnUnfinishedSaveOrWarnsWhenItCannotWrite) {
    // Write-protected, as a user who cannot change that: the image is read as it is.
    Die_In_A_Save(image);
    const Bytes cut = Read_File(image);
    ASSERT_NE(cut, original);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunOptions nobody;
    nobody.asNobody = true;
    const RunResult warned = Run_Cli({"palette", image, "0"}, nobody);
    EXPECT_EQ(warned.code, 0) << warned.err;
    EXPECT_NE(warned.err.find("non si è concluso"), std::string::npos) << warned.err;
    EXPECT_EQ(warned.out.substr(0, 4), "FFFF");
    EXPECT_EQ(Read_File(image), cut);

    // Writable: the reader takes the save back first and says so.
    fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write);
    const RunResult resolved = Run_Cli({"palette", image, "0"});
    EXPECT_EQ(resolved.code, 0) << resolved.err;
    EXPECT_NE(resolved.err.find("riportata com'era prima"), std::string::npos) << resolved.err;
    EXPECT_NE(resolved.out.substr(0, 4), "FFFF");
    EXPECT_EQ(Read_File(image), original);
    EXPECT_EQ(Run_Cli({"verify", image}).code, 0);
}

// A save cut off over bytes changed since: the image is not touched, the record is kept and told
// by every command until `history --set-aside` puts it away, and then saves go on.
TEST_F(JournalTest, AnUnfinishedSaveOverBytesChangedSinceIsKeptUntilSetAside) {
    Save_Palette(1, "E003");
    Die_In_A_Save(image);
    Bytes changed = Read_File(image);
    changed[expected::Kit_Pos(0, 1) - 1] = 0x12; // neither what the save found nor what it wrote
    Write_File(image, changed);
    const std::string stretch = "posizioni " + std::to_string(expected::Kit_Pos(0, 1));
    const std::string wayOut = "velmora-tinto-cli history \"" + image + "\" --set-aside";

    const RunResult read = Run_Cli({"palette", image, "0"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_NE(read.err.find("cambiate da altri"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find(wayOut), std::string::npos) << read.err;
    for (const std::vector<std::string>& args :
         {Joined({"set-palette", image, "2", "--kit", "1"}, Fifteen("1F00")),
          std::vector<std::string>{"undo", image},
          {"redo", image}}) {
        const RunResult r = Run_Cli(args);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find(wayOut), std::string::npos) << args[0] << ": " << r.err;
    }
    EXPECT_EQ(Read_File(image), changed);
    EXPECT_NE(Run_Cli({"palette", image, "0"}).err.find(wayOut), std::string::npos)
        << "never dropped";

    const RunResult aside = Run_Cli({"history", image, "--set-aside"});
    ASSERT_EQ(aside.code, 0) << aside.err;
    EXPECT_NE(aside.out.find("messo da parte come " + image + ".journal.old"), std::string::npos)
        << aside.out;
    EXPECT_TRUE(fs::exists(image + ".journal.old"));
    EXPECT_EQ(Read_File(image), changed);
    Save_Palette(2, "1F00");
    Ok({"undo", image});
    EXPECT_EQ(Read_File(image), changed);
    EXPECT_EQ(Run_Cli({"history", image, "--set-aside", "--json"}).code, 0);
}

// A journal that cannot be read is told once, naming it and the way out; reads go on.
TEST_F(JournalTest, AnUnusableJournalIsToldWithTheWayOut) {
    Save_Palette(0, "1F00");
    Bytes journal = Read_File(image + ".journal");
    journal[journal.size() - 40] ^= 0x01; // the last record's index: complete, checksum wrong
    Write_File(image + ".journal", journal);
    const std::string wayOut = "history \"" + image + "\" --set-aside";

    const RunResult read = Run_Cli({"palette", image, "0"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_NE(read.err.find(image + ".journal"), std::string::npos) << read.err;
    EXPECT_NE(read.err.find(wayOut), std::string::npos) << read.err;
    const RunResult history = Run_Cli({"history", image});
    EXPECT_EQ(history.code, 1);
    const auto said = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(said(history.err, wayOut), 1u) << history.err;
    const RunResult save =
        Run_Cli(Joined({"set-palette", image, "1", "--kit", "1"}, Fifteen("E003")));
    EXPECT_EQ(save.code, 1);
    EXPECT_NE(save.err.find(wayOut), std::string::npos) << save.err;
    EXPECT_EQ(Read_File(image + ".journal"), journal);
}

// Journals of the old format are read, undone and redone, and grow in the new one.
TEST_F(JournalTest, AnOldFormatJournalIsStillUsed) {
    Ok({"sample", image, "--sectors", "1137", "--force"});
    const Bytes sample = Read_File(image);
    // The state the old journal left: its first save (a palette of team 5) done, the second
    // (classes) undone.
    Ok(Joined({"set-palette", image, "5", "--kit", "1", "--no-journal"}, Fifteen("1F00")));
    fs::copy_file(std::string(VT_JOURNAL_CORPUS) + "/old-format.journal", image + ".journal");
    EXPECT_EQ(Run_Cli({"palette", image, "5"}).err, "");
    const std::string history = History();
    EXPECT_NE(history.find("1\t"), std::string::npos) << history;
    EXPECT_NE(history.find("\tClassi Spain\tundone\n"), std::string::npos) << history;
    Ok({"redo", image});
    Save_Palette(0, "E003");
    EXPECT_NE(History().find("3\t"), std::string::npos) << History();
    Ok({"undo", image, "--steps", "3"});
    EXPECT_EQ(Read_File(image), sample);
    EXPECT_FALSE(fs::exists(image + ".journal.old"));
}

// A --no-journal save into a sector a journaled save changed: the next undo or journaled save
// says exactly what happened.
TEST_F(JournalTest, ANoJournalSaveBesideAJournaledOneIsToldAsSuch) {
    Save_Palette(0, "1F00");
    Ok(Joined({"set-palette", image, "1", "--kit", "1", "--no-journal"}, Fifteen("E003")));
    const std::string told = "senza registro, da un salvataggio con --no-journal";
    const RunResult undo = Run_Cli({"undo", image});
    EXPECT_EQ(undo.code, 1);
    EXPECT_NE(undo.err.find(told), std::string::npos) << undo.err;
    const RunResult save =
        Run_Cli(Joined({"set-palette", image, "2", "--kit", "1"}, Fifteen("007C")));
    EXPECT_EQ(save.code, 0) << save.err;
    EXPECT_NE(save.err.find(told), std::string::npos) << save.err;
}

} // namespace
} // namespace clitest
