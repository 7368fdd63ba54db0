// The tool under hostile conditions: closed standard streams, read-only images, held images.

#include "cli_harness.h"

#include "image.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <sys/file.h>
#include <sys/stat.h>

namespace clitest {
namespace {

struct ClosedCase {
    std::string name;
    std::vector<std::string> args; // "IMG" and "DIR" stand for the image and a scratch folder
    int closedFd;
    int code;
};
void PrintTo(const ClosedCase& c, std::ostream* os) {
    *os << c.name;
}

class ClosedStream : public CliTest, public ::testing::WithParamInterface<ClosedCase> {};

// The image must never be opened on a free standard descriptor: what the tool prints would go
// into it.
TEST_P(ClosedStream, NothingThatIsPrintedReachesTheImage) {
    const ClosedCase& c = GetParam();
    const std::string out = dir.file("out");
    fs::create_directory(out);
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "IMG" ? image : a == "DIR" ? out : a);
    RunOptions options;
    options.closed = {c.closedFd};
    const RunResult r = Run_Cli(args, options);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.closedFd == STDOUT_FILENO && c.code == 1) {
        EXPECT_NE(r.err.find("Impossibile scrivere l'uscita"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Diff_Positions(Image_Bytes(), F().bytes()), std::vector<std::size_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedStream,
    ::testing::Values(ClosedCase{"PaletteNoStdout", {"palette", "IMG", "0"}, 1, 1},
                      ClosedCase{"ClassesJsonNoStdout", {"classes", "IMG", "0", "--json"}, 1, 1},
                      ClosedCase{"ExportNoStdout", {"export", "IMG", "0", "--dir", "DIR"}, 1, 1},
                      ClosedCase{"VerifyNoStderr", {"verify", "IMG"}, 2, 0},
                      ClosedCase{"TeamsNoStdin", {"teams", "IMG"}, 0, 0},
                      ClosedCase{"UnknownTeamNoStderr", {"palette", "IMG", "Atlantide"}, 2, 2}),
    [](const auto& info) { return info.param.name; });

// A write-protected backup can still be looked at; writing it fails for what it is.
TEST_F(CliTest, ReadOnlyImageIsReadButNotWritten) {
    const std::string out = dir.file("out");
    fs::create_directory(out);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(out, fs::perms::all);
    fs::permissions(image, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunOptions nobody;
    nobody.asNobody = true;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"teams", image},
                                                 {"palette", image, "3", "--kit", "2"},
                                                 {"classes", image, "7"},
                                                 {"export", image, "0", "--dir", out},
                                                 {"verify", image},
                                                 {"repair", image, "--dry-run"}}) {
        const RunResult r = Run_Cli(args, nobody);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        EXPECT_FALSE(r.out.empty()) << args[0];
    }
    const RunResult write = Run_Cli({"set-classes", image, "0", "Rosso", "Blu"}, nobody);
    EXPECT_EQ(write.code, 1);
    EXPECT_EQ(write.err.find("Accesso negato"), std::string::npos) << write.err;
    EXPECT_NE(write.err.find("Permission denied"), std::string::npos) << write.err;
    EXPECT_EQ(Image_Bytes(), F().bytes());
}

// The journal of an image whose folder cannot be written goes to the state folder, where the
// image reached through a link finds it again.
TEST_F(CliTest, AJournalThatCannotGoBesideTheImageGoesToTheStateFolder) {
    const std::string folder = dir.file("images");
    const std::string state = dir.file("state");
    const std::string kept = folder + "/game.bin";
    fs::create_directory(folder);
    fs::create_directory(state);
    fs::copy_file(image, kept);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    fs::permissions(state, fs::perms::all);
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    RunOptions nobody;
    nobody.asNobody = true;
    nobody.env.push_back({"XDG_STATE_HOME", state});
    std::vector<std::string> save = {"set-palette", kept, "0", "--kit", "1"};
    for (int slot = 0; slot < 15; ++slot)
        save.push_back("1F00");
    const RunResult saved = Run_Cli(save, nobody);
    ASSERT_EQ(saved.code, 0) << saved.err;
    EXPECT_FALSE(fs::exists(kept + ".journal"));
    std::vector<fs::path> journals;
    for (const auto& entry : fs::directory_iterator(fs::path(state) / "velmora-tinto"))
        journals.push_back(entry.path());
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_TRUE(journals[0].string().ends_with("game.bin.journal")) << journals[0];

    const std::string link = dir.file("link.bin");
    fs::create_symlink(kept, link);
    const RunResult undone = Run_Cli({"undo", link}, nobody);
    EXPECT_EQ(undone.code, 0) << undone.err;
    EXPECT_EQ(Read_File(kept), F().bytes());
    fs::permissions(folder, fs::perms::owner_all); // for the scratch folder's removal
}

TEST_F(CliTest, ReadersKeepWritersOffButNotOtherReaders) {
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(Run_Cli({"classes", image, "0"}).code, 0);
    const RunResult write = Run_Cli({"set-classes", image, "0", "Rosso", "Blu"});
    EXPECT_EQ(write.code, 1);
    EXPECT_EQ(write.err.rfind("Accesso negato, Immagine CD già aperta\n", 0), 0u) << write.err;
    ::close(fd);
    EXPECT_EQ(Image_Bytes(), F().bytes());
}

// A pipe named as a file would wait forever for a writer: refused at once, nothing written.
TEST_F(CliTest, APipeGivenAsAFileIsRefusedAtOnce) {
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> commands = {
        {"import-palette", image, fifo + ".gpl", "0", "--kit", "1"},
        {"apply-patch", image, fifo + ".ppf"},
        {"make-patch", fifo + ".ppf", image, dir.file("out.ppf")},
        {"make-patch", image, fifo + ".ppf", dir.file("out.ppf")},
        {"export-palette", fifo + ".ppf", "0", dir.file("out.gpl"), "--kit", "1"},
    };
    for (const std::string& name : {fifo + ".gpl", fifo + ".ppf"})
        fs::create_symlink(fifo, name);
    RunOptions options;
    options.killAfter = 10;
    for (const auto& args : commands) {
        const RunResult r = Run_Cli(args, options);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_NE(r.err.find("non è un file"), std::string::npos) << args[0] << ": " << r.err;
    }
    EXPECT_EQ(Image_Bytes(), F().bytes());
    EXPECT_FALSE(fs::exists(image + ".journal"));
    EXPECT_FALSE(fs::exists(dir.file("out.ppf")));
    EXPECT_FALSE(fs::exists(dir.file("out.gpl")));
}

// Replacing an image that an editor holds would make the editor's next saves vanish: held by a
// plain lock or by the window, which lets readers look beside it.
TEST_F(CliTest, SampleDoesNotReplaceAHeldImage) {
    for (const bool window : {false, true}) {
        int fd = -1;
        vt::Image editor;
        if (window) {
            ASSERT_TRUE(editor.Open_Image(image, vt::OpenMode::MustExist, vt::Access::Editor).ok);
        } else {
            fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(image.c_str(), &before), 0);
        const RunResult r = Run_Cli({"sample", image, "--force"});
        EXPECT_EQ(r.code, 1) << window;
        EXPECT_EQ(r.err.rfind("Accesso negato, Immagine CD già aperta\n", 0), 0u) << r.err;
        struct stat after {};
        ASSERT_EQ(::stat(image.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << window;
        if (fd >= 0)
            ::close(fd);
        editor.Close_Image();
        EXPECT_EQ(Image_Bytes(), F().bytes());
    }
    EXPECT_EQ(Run_Cli({"sample", image, "--force"}).code, 0); // free again
}

// Some processors copy into a destination just past a page start several times slower: verify
// must read into whole pages, which malloc's large blocks are not. Seen from outside, as the
// system calls name them.
TEST_F(CliTest, VerifyReadsIntoPageAlignedBuffers) {
    if (std::system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    const std::string disc = dir.file("disc.bin");
    ASSERT_EQ(Run_Cli({"sample", disc, "--sectors", "2000"}).code, 0);
    const std::string trace = dir.file("trace");
    // The leak checker of sanitizer builds refuses to run under a tracer.
    const std::string command =
        "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=pread64 -e raw=pread64 -o '" + trace +
        "' '" VT_CLI_PATH "' verify '" + disc + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes traced = Read_File(trace);
    std::istringstream lines(std::string(traced.begin(), traced.end()));
    constexpr unsigned long kLarge = 64 * 1024; // bytes: where the slow copy shows
    int large = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t call = line.find("pread64(");
        if (call == std::string::npos)
            continue;
        unsigned long fd = 0, into = 0, count = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + call, "pread64(%lx, %lx, %lx", &fd, &into, &count), 3)
            << line;
        if (count < kLarge)
            continue;
        ++large;
        EXPECT_EQ(into % 4096, 0u) << line;
    }
    EXPECT_GE(large, 2);
}

// A read-only mount, made in a user and mount namespace of the test's own: writers get their own
// message, readers read.
TEST_F(CliTest, ReadOnlyMediumIsToldApartFromAHeldImage) {
    const std::string mount = dir.file("ro");
    fs::create_directory(mount);
    const std::string ro = mount + "/image.bin";
    fs::copy_file(image, ro);
    std::string colours;
    for (int i = 0; i < 15; ++i)
        colours += " 1F00";
    // $0 is the tool.
    const std::string inside =
        "mount --bind " + mount + " " + mount + " && mount -o remount,bind,ro " + mount +
        " || exit 1; \"$0\" set-palette " + ro + " 0 --kit 1" + colours + " 2>" +
        dir.file("write.err") + "; echo $? >" + dir.file("write.rc") + "; \"$0\" palette " + ro +
        " 0 >/dev/null; echo $? >" + dir.file("read.rc");
    const std::string shell =
        "unshare -r -m sh -c '" + inside + "' " + VT_CLI_PATH + " 2>/dev/null";
    if (std::system(shell.c_str()) != 0)
        GTEST_SKIP() << "no user namespaces here to mount a folder read-only";
    EXPECT_EQ(Read_File(dir.file("write.rc")), Bytes({'1', '\n'}));
    const Bytes err = Read_File(dir.file("write.err"));
    EXPECT_NE(std::string(err.begin(), err.end()).find("supporto di sola lettura"),
              std::string::npos)
        << std::string(err.begin(), err.end());
    EXPECT_EQ(Read_File(dir.file("read.rc")), Bytes({'0', '\n'}));
    EXPECT_EQ(Read_File(ro), F().bytes());
}

} // namespace
} // namespace clitest
