// Where the journal lives and which journal files are used: one journal per file whatever name
// it is reached by, planted files refused before anything is read from them, set-aside copies kept.

#include "testfiles.h"

#include "journal.h"
#include "journalplace.h"
#include "palette.h"
#include "sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {
namespace {

namespace fs = std::filesystem;
using test::Read_File;
using test::TempDir;
using test::Write_File;

constexpr uid_t kNobody = 65534;
constexpr uid_t kDaemon = 1;

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string Hex16(unsigned long long value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", value);
    return text;
}

class JournalPlace : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(Make_Sample_Image(image_)); }

    Image Open(Access access = Access::ReadWrite) const { return Open(image_, access); }
    static Image Open(const std::string& path, Access access = Access::ReadWrite) {
        Image image;
        EXPECT_TRUE(image.Open_Image(path, OpenMode::MustExist, access).ok) << path;
        return image;
    }
    static Status Save(const std::string& path, char digit = 'C') {
        Image image = Open(path);
        return Save_Kit_Palette(image, 7, 1, std::string(60, digit));
    }
    // The identity journal of the file at `path`, worked out here from its device and inode.
    std::string Identity_Journal(const std::string& path) const {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return state_ + "/velmora-tinto/inode-" + Hex16(info.st_dev) + "-" + Hex16(info.st_ino) +
               ".journal";
    }

    TempDir dir_;
    std::string image_ = dir_.file("game.bin");
    std::string state_ = dir_.file("state");
    ScopedEnv xdg_{"XDG_STATE_HOME", state_};
};

struct StateCase {
    std::string name;
    std::optional<std::string> xdg, home; // "DIR" stands for the test's folder
    std::string folder;                   // expected, under DIR; "" for none
};
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class StateFolder : public JournalPlace, public ::testing::WithParamInterface<StateCase> {};

// With HOME unset the folder used to be /tmp/.local/state/velmora-tinto, which anyone can make
// first; a relative variable would depend on where the tool is started.
TEST_P(StateFolder, IsTakenFromTheEnvironmentOrIsNone) {
    const StateCase& c = GetParam();
    const std::string base = dir_.path().string();
    auto in = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
        if (!v)
            return v;
        std::string text = *v;
        if (text.rfind("DIR", 0) == 0)
            text = base + text.substr(3);
        return text;
    };
    ScopedEnv xdg("XDG_STATE_HOME", in(c.xdg)), home("HOME", in(c.home));
    const std::string journal = journal::In_State_Folder(image_);
    if (c.folder.empty()) {
        EXPECT_EQ(journal, "");
        EXPECT_EQ(journal::Of_Identity(image_), "");
    } else {
        EXPECT_EQ(fs::path(journal).parent_path(), base + c.folder);
        EXPECT_TRUE(journal.ends_with("-game.bin.journal")) << journal;
        EXPECT_EQ(fs::path(journal::Of_Identity(image_)).parent_path(), base + c.folder);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFolder,
                         ::testing::Values(StateCase{"Xdg", "DIR/x", "DIR/h", "/x/velmora-tinto"},
                                           StateCase{"RelativeXdgFallsBackToHome", "x", "DIR/h",
                                                     "/h/.local/state/velmora-tinto"},
                                           StateCase{"HomeOnly", std::nullopt, "DIR/h",
                                                     "/h/.local/state/velmora-tinto"},
                                           StateCase{"Neither", std::nullopt, std::nullopt, ""},
                                           StateCase{"EmptyHome", "", "", ""},
                                           StateCase{"RelativeHome", std::nullopt, "h", ""}),
                         [](const auto& info) { return info.param.name; });

// Saves through a symbolic link, a hard link and the real name used to make three journals, each
// with part of the history: one journal per file now, whichever name finds it.
TEST_F(JournalPlace, EveryNameOfAFileFindsItsOneJournal) {
    const std::string link = dir_.file("link.bin"), hard = dir_.file("hard.bin");
    fs::create_symlink("game.bin", link);
    ASSERT_TRUE(Save(link, 'A'));
    EXPECT_TRUE(fs::exists(image_ + ".journal"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link + ".journal")));
    EXPECT_EQ(Journal_Path(link), image_ + ".journal");

    // A second name: a new journal goes where every name finds it; the one beside the first name
    // is still found through that name only.
    const std::string other = dir_.file("other.bin"), otherHard = dir_.file("other-hard.bin");
    ASSERT_TRUE(Make_Sample_Image(other));
    fs::create_hard_link(other, otherHard);
    fs::create_hard_link(image_, hard);
    ASSERT_TRUE(Save(otherHard, 'B'));
    ASSERT_TRUE(Save(other, 'C'));
    const std::string identity = Identity_Journal(other);
    EXPECT_TRUE(fs::exists(identity));
    EXPECT_FALSE(fs::exists(other + ".journal"));
    EXPECT_FALSE(fs::exists(otherHard + ".journal"));
    for (const std::string& name : {other, otherHard}) {
        EXPECT_EQ(Journal_Path(name), identity) << name;
        const auto history = History(Open(name, Access::ReadOnly));
        ASSERT_TRUE(history) << history.error();
        EXPECT_EQ(history->size(), 2u) << name;
    }
    EXPECT_EQ(Journal_Path(image_), image_ + ".journal");
    EXPECT_EQ(Journal_Path(hard), Identity_Journal(hard));
    const auto files = journal::Journal_Files(otherHard);
    EXPECT_NE(std::find(files.begin(), files.end(), identity), files.end());

    // What sample --force removes with the image it replaces.
    ASSERT_TRUE(Remove_Journal(other));
    EXPECT_FALSE(fs::exists(identity));
}

// A file with several names keeps its journal in the state folder; without one the save says so
// and writes nothing.
TEST_F(JournalPlace, ASaveThatNeedsTheStateFolderSaysWhenThereIsNone) {
    fs::create_hard_link(image_, dir_.file("hard.bin"));
    const Bytes before = Read_File(image_);
    {
        ScopedEnv xdg("XDG_STATE_HOME", std::nullopt), home("HOME", std::nullopt);
        const Status saved = Save(image_);
        EXPECT_FALSE(saved);
        EXPECT_NE(saved.error.find("HOME e XDG_STATE_HOME non sono impostate"), std::string::npos)
            << saved.error;
        EXPECT_NE(saved.error.find("--no-journal"), std::string::npos) << saved.error;
        EXPECT_EQ(Read_File(image_), before);
    }
    // A state folder of someone else is not used, not even to read from.
    fs::create_directories(state_ + "/velmora-tinto");
    ASSERT_EQ(::chown((state_ + "/velmora-tinto").c_str(), kNobody, kNobody), 0);
    const Status saved = Save(image_);
    EXPECT_FALSE(saved);
    EXPECT_NE(saved.error.find("è di un altro utente"), std::string::npos) << saved.error;
    EXPECT_EQ(Read_File(image_), before);
    ASSERT_EQ(::chown((state_ + "/velmora-tinto").c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_TRUE(Save(image_));
    EXPECT_TRUE(fs::exists(Identity_Journal(image_)));
}

TEST_F(JournalPlace, TheStateFolderIsMadePrivate) {
    fs::create_hard_link(image_, dir_.file("hard.bin"));
    ASSERT_TRUE(Save(image_));
    for (const std::string& folder : {state_, state_ + "/velmora-tinto"})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
}

struct PlantCase {
    std::string name;
    std::string kind;    // "file", "fifo", "link", "folder", "image" (a hard link to it)
    uid_t owner;         // of a planted file; 0: the user's
    bool othersGroup;    // the file's group is not the image's
    mode_t mode;         // of a planted file
    uid_t imageOwner;    // 0: the user's
    mode_t imageMode;    //
    const char* refusal; // part of the failure; nullptr: the journal is used
};
void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedJournal : public JournalPlace, public ::testing::WithParamInterface<PlantCase> {};

// Whatever is at IMAGE.journal or in the state folder, it is used only when nobody who cannot
// write the image could have put its bytes there; anything else is refused at once, by name.
TEST_P(PlantedJournal, IsUsedOnlyWhenItCouldNotHaveBeenPlanted) {
    const PlantCase& c = GetParam();
    if (::geteuid() != 0 && (c.owner != 0 || c.imageOwner != 0 || c.othersGroup))
        GTEST_SKIP() << "needs root to give files away";
    ASSERT_TRUE(Save(image_, 'A')); // a good journal, then one of its kind in its place
    const std::string good = dir_.file("good.journal");
    fs::rename(image_ + ".journal", good);
    // In the state folder as well as beside the image.
    for (const std::string& journal : {image_ + ".journal", journal::In_State_Folder(image_)}) {
        SCOPED_TRACE(journal);
        fs::create_directories(fs::path(journal).parent_path());
        const std::string target = dir_.file("target");
        Write_File(target, "");
        if (c.kind == "file")
            fs::copy_file(good, journal, fs::copy_options::overwrite_existing);
        else if (c.kind == "fifo")
            ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0);
        else if (c.kind == "link")
            fs::create_symlink(target, journal);
        else if (c.kind == "image")
            fs::create_hard_link(image_, journal);
        else
            fs::create_directory(journal);
        if (c.kind == "file") {
            ASSERT_EQ(::chown(journal.c_str(), c.owner ? c.owner : ::geteuid(),
                              c.othersGroup ? kNobody : ::getegid()),
                      0);
            ASSERT_EQ(::chmod(journal.c_str(), c.mode), 0);
        }
        ASSERT_EQ(::chown(image_.c_str(), c.imageOwner ? c.imageOwner : ::geteuid(), -1), 0);
        ASSERT_EQ(::chmod(image_.c_str(), c.imageMode), 0);
        Image image = Open();
        const auto opened = journal::Open_Journal_File(image, true);
        if (!c.refusal) {
            ASSERT_TRUE(opened) << opened.error();
            EXPECT_EQ(opened->path, journal);
            EXPECT_GE(opened->fd, 0);
            ::close(opened->fd);
        } else {
            ASSERT_FALSE(opened);
            EXPECT_NE(opened.error().find("\"" + journal + "\""), std::string::npos)
                << opened.error();
            EXPECT_NE(opened.error().find(c.refusal), std::string::npos) << opened.error();
            EXPECT_NE(opened.error().find("history \"" + image_ + "\" --set-aside"),
                      std::string::npos)
                << opened.error();
            // A read warns and goes on; a save writes nothing, the target of a link included.
            EXPECT_NE(Check_Journal(image).warning, "");
            const Bytes before = Read_File(image_);
            EXPECT_FALSE(Save_Kit_Palette(image, 7, 1, std::string(60, 'F')));
            EXPECT_EQ(Read_File(image_), before);
            EXPECT_EQ(Read_File(target), Bytes{});
        }
        fs::remove_all(journal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedJournal,
    ::testing::Values(
        PlantCase{"Fifo", "fifo", 0, false, 0, 0, 0644, "non è un file regolare"},
        PlantCase{"SymbolicLink", "link", 0, false, 0, 0, 0644, "è un collegamento simbolico"},
        PlantCase{"Folder", "folder", 0, false, 0, 0, 0644, "non è un file regolare"},
        PlantCase{"TheImageItself", "image", 0, false, 0, 0, 0644, "è l'immagine stessa"},
        PlantCase{"OthersFile", "file", kNobody, false, 0644, 0, 0644, "è dell'utente nobody"},
        PlantCase{"AnyoneMayWrite", "file", 0, false, 0666, 0, 0644, "lo può modificare chiunque"},
        PlantCase{"AnotherGroupMayWrite", "file", 0, true, 0664, 0, 0664,
                  "lo può modificare il gruppo nogroup"},
        PlantCase{"GroupMayWriteTheImageToo", "file", 0, false, 0664, 0, 0664, nullptr},
        PlantCase{"AnyoneMayWriteTheImageToo", "file", 0, true, 0666, 0, 0666, nullptr},
        PlantCase{"TheImagesOwners", "file", kDaemon, false, 0644, kDaemon, 0644, nullptr},
        PlantCase{"Mine", "file", 0, false, 0600, 0, 0644, nullptr}),
    [](const auto& info) { return info.param.name; });

// The owner's image saved by root: a journal that only root could change would keep the owner's
// own saves from being recorded.
TEST_F(JournalPlace, RootLeavesTheJournalToTheImagesOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    ASSERT_EQ(::chown(image_.c_str(), kDaemon, kDaemon), 0);
    ASSERT_EQ(::chmod(image_.c_str(), 0640), 0);
    auto owner = [&] {
        struct stat info {};
        EXPECT_EQ(::stat((image_ + ".journal").c_str(), &info), 0);
        return std::vector<unsigned>{info.st_uid, info.st_gid, info.st_mode & 07777};
    };
    Image image = Open();
    ASSERT_TRUE(Save_Kit_Palette(image, 1, 1, std::string(60, 'A')));
    EXPECT_EQ(owner(), (std::vector<unsigned>{kDaemon, kDaemon, 0640}));
    // A fold writes the journal anew.
    for (char digit : {'B', 'C', 'D'})
        ASSERT_TRUE(Save_Kit_Palette(image, 1, 1, std::string(60, digit), {.keep = 1}));
    const auto history = History(image);
    ASSERT_TRUE(history) << history.error();
    EXPECT_LT(history->size(), 4u); // folded
    EXPECT_EQ(owner(), (std::vector<unsigned>{kDaemon, kDaemon, 0640}));

    // One that root made before is given back when root next writes it.
    ASSERT_EQ(::chown((image_ + ".journal").c_str(), 0, 0), 0);
    ASSERT_TRUE(Save_Kit_Palette(image, 1, 1, std::string(60, 'E'), {.keep = 1}));
    EXPECT_EQ(owner(), (std::vector<unsigned>{kDaemon, kDaemon, 0640}));
}

// A second journal set aside used to take the place of the first.
TEST_F(JournalPlace, EverySetAsideCopyIsKept) {
    const std::string journal = image_ + ".journal";
    std::vector<std::string> names;
    for (const char* text : {"uno", "due", "tre"}) {
        Write_File(journal, text);
        const auto aside = journal::Set_Aside(journal);
        ASSERT_TRUE(aside) << aside.error();
        names.push_back(*aside);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{journal + ".old", journal + ".old.2", journal + ".old.3"}));
    EXPECT_EQ(Read_File(journal + ".old"), (Bytes{'u', 'n', 'o'}));
    EXPECT_EQ(Read_File(journal + ".old.3"), (Bytes{'t', 'r', 'e'}));
    const auto nothing = journal::Set_Aside(journal);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(*nothing, "");

    // A link is set aside as a link; what it points at stays where it is.
    const std::string target = dir_.file("target");
    Write_File(target, "x");
    fs::create_symlink(target, journal);
    const auto link = journal::Set_Aside(journal);
    ASSERT_TRUE(link);
    EXPECT_EQ(*link, journal + ".old.4");
    EXPECT_TRUE(fs::is_symlink(*link));
    EXPECT_EQ(Read_File(target), Bytes{'x'});

    const auto files = journal::Journal_Files(image_);
    for (const std::string& name :
         {journal, journal + ".old", journal + ".old.2", journal + ".old.3", journal + ".old.4",
          journal::In_State_Folder(image_)})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
}

} // namespace
} // namespace vt
