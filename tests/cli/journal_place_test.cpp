// The journal's place as a hostile user meets it: journals planted in shared folders, pipes in
// the journal's place, saves through links, no home folder, and root saving someone else's image.

#include "cli_harness.h"

#include "faults.h"
#include "image.h"
#include "journalplace.h"
#include "palette.h"

#include <sys/stat.h>

namespace clitest {
namespace {

constexpr uid_t kDaemon = 1;

std::vector<std::string> Set_Palette(const std::string& image, int team, const std::string& colour,
                                     std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"set-palette", image, std::to_string(team), "--kit", "1"};
    for (int slot = 0; slot < 15; ++slot)
        args.push_back(colour);
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class JournalPlaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(Run_Cli({"sample", image}).code, 0);
        original = Read_File(image);
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
        state.env.push_back({"XDG_STATE_HOME", dir.file("state")});
    }
    RunOptions As_Nobody() const {
        RunOptions options = state;
        options.asNobody = true;
        return options;
    }

    TempDir dir;
    std::string image = dir.file("game.bin");
    Bytes original;
    RunOptions state; // a state folder of the test's own
};

// A journal whose unfinished save, taken back, writes "its" old bytes: kit 1 of team 0 as
// `colour`. Made on a copy of `image` by a save that died after writing that copy.
void Plant_Journal(const std::string& image, const std::string& journal,
                   const std::string& colour) {
    const std::string copy = image + ".copy";
    fs::copy_file(image, copy);
    std::string slots;
    for (int slot = 0; slot < 15; ++slot)
        slots += colour;
    {
        vt::Image open;
        ASSERT_TRUE(open.Open_Image(copy, vt::OpenMode::MustExist).ok);
        ASSERT_TRUE(vt::Save_Kit_Palette(open, 0, 1, slots, {.journal = false}));
    }
    const Bytes before = Read_File(image);
    const pid_t child = ::fork();
    if (child == 0) {
        vt::Io_Faults() = {};
        vt::Io_Faults().dieAtStep = 3; // record flushed, the copy written back to the image's bytes
        vt::Image open;
        if (!open.Open_Image(copy, vt::OpenMode::MustExist))
            ::_exit(2);
        Bytes kit(before.begin() + Kit_Pos(0, 1) - 1, before.begin() + Kit_Pos(0, 1) - 1 + 30);
        ::_exit(vt::Save_Kit_Palette(open, 0, 1, Hex(kit.data(), kit.size())) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), vt::kDiedAtStep);
    fs::rename(copy + ".journal", journal);
    fs::remove(copy);
}

// In a shared sticky folder another user could leave IMAGE.journal beside a file they cannot
// write, and its owner's next read wrote their bytes into it.
TEST_F(JournalPlaceTest, AJournalPlantedInASharedFolderIsNotUsed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    const std::string shared = dir.file("shared");
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string victim = shared + "/game.bin";
    fs::copy_file(image, victim);
    Plant_Journal(victim, victim + ".journal", "E07F");
    ASSERT_EQ(::chown(victim.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((victim + ".journal").c_str(), kDaemon, kDaemon), 0);

    // The owner reads: warned, nothing written. Another user's file in a sticky folder cannot be
    // set aside, so the way out is a save without the journal.
    for (const auto& args :
         {std::vector<std::string>{"palette", victim, "0"},
          std::vector<std::string>{"verify", victim}, Set_Palette(victim, 1, "1F00")}) {
        const RunResult r = Run_Cli(args, As_Nobody());
        EXPECT_EQ(r.code, args[0] == "set-palette" ? 1 : 0) << args[0] << ": " << r.err;
        EXPECT_NE(r.err.find("\"" + victim + ".journal\" non viene usato (è dell'utente daemon)"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("--no-journal"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("--set-aside"), std::string::npos) << r.err;
        EXPECT_EQ(Read_File(victim), original) << args[0];
    }
    const RunResult plain = Run_Cli(Set_Palette(victim, 1, "1F00", {"--no-journal"}), As_Nobody());
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(Read_File(victim).size(), original.size());

    // Root may move it, so root is told how.
    const RunResult root = Run_Cli({"palette", victim, "0"});
    EXPECT_NE(root.err.find("history \"" + victim + "\" --set-aside"), std::string::npos)
        << root.err;
}

// A pipe where the journal is made every command wait forever.
TEST_F(JournalPlaceTest, APipeWhereTheJournalIsIsRefusedAtOnce) {
    std::string inState;
    {
        ::setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
        inState = vt::journal::In_State_Folder(image);
        ::unsetenv("XDG_STATE_HOME");
    }
    fs::create_directories(fs::path(inState).parent_path());
    RunOptions options = state;
    options.killAfter = 10;
    for (const std::string& fifo : {image + ".journal", inState}) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        for (const auto& args :
             {std::vector<std::string>{"palette", image, "0"},
              std::vector<std::string>{"verify", image}, std::vector<std::string>{"history", image},
              std::vector<std::string>{"export-patch", image, dir.file("p.ppf")},
              Set_Palette(image, 1, "1F00")}) {
            const RunResult r = Run_Cli(args, options);
            EXPECT_LT(r.code, 128) << args[0] << " waited";
            EXPECT_NE(r.err.find("\"" + fifo + "\" non viene usato (non è un file regolare)"),
                      std::string::npos)
                << args[0] << ": " << r.err;
        }
        EXPECT_EQ(Read_File(image), original);
        fs::remove(fifo);
    }
}

// Saves through a symbolic link, a hard link and the real name went to three journals: history
// through any one of them showed a third of the saves.
TEST_F(JournalPlaceTest, SavesThroughEveryNameOfTheImageShareOneJournal) {
    const std::string link = dir.file("link.bin"), hard = dir.file("hard.bin");
    fs::create_symlink(image, link);
    fs::create_hard_link(image, hard);
    for (const auto& [name, team] : {std::pair{link, 1}, {hard, 2}, {image, 3}}) {
        const RunResult r = Run_Cli(Set_Palette(name, team, "1F00"), state);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    for (const std::string& name : {link, hard})
        EXPECT_FALSE(fs::exists(fs::symlink_status(name + ".journal"))) << name;
    for (const std::string& name : {link, hard, image}) {
        const RunResult r = Run_Cli({"history", name}, state);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << name << ": " << r.out;
    }
    const RunResult undone = Run_Cli({"undo", link, "--steps", "3"}, state);
    EXPECT_EQ(undone.code, 0) << undone.err;
    EXPECT_EQ(Read_File(image), original);
}

// With HOME unset the state folder was /tmp/.local/state/velmora-tinto, which any user can make
// first and fill.
TEST_F(JournalPlaceTest, WithoutHomeASaveThatNeedsTheStateFolderSaysSo) {
    const std::string folder = dir.file("kept");
    fs::create_directory(folder);
    const std::string kept = folder + "/game.bin";
    fs::copy_file(image, kept);
    fs::permissions(kept, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                              ~fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    RunOptions options;
    options.asNobody = true;
    options.env = {{"HOME", std::nullopt}, {"XDG_STATE_HOME", std::nullopt}};
    const RunResult r = Run_Cli(Set_Palette(kept, 1, "1F00"), options);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("HOME e XDG_STATE_HOME non sono impostate"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--no-journal"), std::string::npos) << r.err;
    EXPECT_EQ(Read_File(kept), original);
    fs::permissions(folder, fs::perms::owner_all);
}

// Root saving the owner's image used to leave a journal only root could write: every later save
// and undo of the owner failed.
TEST_F(JournalPlaceTest, RootSavingSomeoneElsesImageLeavesThemTheirJournal) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown(image.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(Run_Cli(Set_Palette(image, 1, "1F00")).code, 0);
    struct stat info {};
    ASSERT_EQ(::stat((image + ".journal").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
    const RunResult saved = Run_Cli(Set_Palette(image, 2, "1F00"), As_Nobody());
    EXPECT_EQ(saved.code, 0) << saved.err;
    const RunResult undone = Run_Cli({"undo", image, "--steps", "2"}, As_Nobody());
    EXPECT_EQ(undone.code, 0) << undone.err;
    EXPECT_EQ(Read_File(image), original);
}

} // namespace
} // namespace clitest
