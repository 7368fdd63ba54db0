#pragma once
// Shared by the tool's tests: runs the real binary, and builds an image that the tool did not make
// itself, with known bytes at every name, palette and class position.

#include "expected.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace clitest {

namespace fs = std::filesystem;
using scratch::Bytes;
using scratch::Poke;
using scratch::Read_File;
using scratch::TempDir;
using scratch::Write_File;

// ---- running the tool -------------------------------------------------------------------------

struct RunResult {
    int code = -1; // exit code; 128 + signal when killed
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string cwd;
    // Variables to set (value) or remove (nullopt) in the child's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {{"CI", std::nullopt}};
    std::string stdoutPath; // when set, stdout goes to this file instead of a pipe
    bool stderrTerminal = false;
    std::vector<int> closed; // standard descriptors the tool starts without
    bool asNobody = false;   // when run as root: the tool runs as user nobody
    unsigned killAfter = 0;  // seconds after which the tool is killed (SIGALRM); 0: never
};

inline constexpr uid_t kNobody = 65534;
inline constexpr std::size_t kSector = 2352; // bytes of a raw sector

inline void Drain(int fd, std::string& into, bool& open) {
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
        into.append(buf, static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        open = false;
}

inline RunResult Run_Cli(const std::vector<std::string>& args, const RunOptions& options = {}) {
    int outPipe[2], errPipe[2];
    EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    int master = -1, slave = -1;
    if (options.stderrTerminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        EXPECT_EQ(::grantpt(master), 0);
        EXPECT_EQ(::unlockpt(master), 0);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(slave, 0);
    }
    std::vector<std::string> argv = {VT_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0)
            ::_exit(126);
        for (const auto& [name, value] : options.env) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        int outFd = outPipe[1];
        if (!options.stdoutPath.empty())
            outFd = ::open(options.stdoutPath.c_str(), O_WRONLY);
        ::dup2(outFd, STDOUT_FILENO);
        ::dup2(options.stderrTerminal ? slave : errPipe[1], STDERR_FILENO);
        for (const int fd : options.closed)
            ::close(fd);
        if (options.asNobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(125);
        if (options.killAfter)
            ::alarm(options.killAfter); // outlives exec
        std::vector<char*> cargv;
        for (std::string& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);

    RunResult result;
    const int errFd = options.stderrTerminal ? master : errPipe[0];
    bool outOpen = true, errOpen = true;
    int status = 0;
    bool exited = false;
    // A terminal stays open while we hold its other end, so then the child's exit ends the loop.
    while (outOpen || (errOpen && !(options.stderrTerminal && exited))) {
        pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
        ::poll(fds, 2, options.stderrTerminal ? 20 : -1);
        if (fds[0].revents)
            Drain(outPipe[0], result.out, outOpen);
        if (fds[1].revents)
            Drain(errFd, result.err, errOpen);
        if (options.stderrTerminal && !exited && ::waitpid(pid, &status, WNOHANG) == pid)
            exited = true;
    }
    if (!exited)
        ::waitpid(pid, &status, 0);
    if (options.stderrTerminal) {
        // With the child gone and our end closed, the master reports EIO after the last byte.
        ::close(slave);
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                result.err.append(buf, static_cast<std::size_t>(n));
        ::close(master);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// ---- files --------------------------------------------------------------------------------------

// Where two files differ: 1-based positions, so that failures read like image positions.
inline std::vector<std::size_t> Diff_Positions(const Bytes& a, const Bytes& b) {
    std::vector<std::size_t> diff;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i])
            diff.push_back(i + 1);
    return diff;
}

inline std::string Hex(const std::uint8_t* p, std::size_t n) {
    std::string out;
    char pair[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, "%02X", p[i]);
        out += pair;
    }
    return out;
}

inline Bytes Unhex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

// ---- positions, as the game keeps them ---------------------------------------------------------

using expected::Away_Pos;
using expected::Home_Pos;
using expected::Kit_Pos;
using expected::kSplitPos1;
using expected::kSplitPos2;
using expected::kTeamRows;
using expected::kTeams2D;
using expected::kTeams3D;
using expected::Palette_Block_Pos;
using expected::TeamRow;

struct ClassRow {
    const char* name;
    std::uint8_t lo, hi;
    const char* group;
};
inline const std::vector<ClassRow>& Class_Rows() {
    static const std::vector<ClassRow> rows = {
        {"Bianco", 0xFF, 0x7F, "light"},  {"Nero", 0x21, 0x04, "dark"},
        {"Verde", 0xE0, 0x03, "green"},   {"Giallo", 0xFF, 0x03, "light"},
        {"Rosso", 0x1F, 0x00, "red"},     {"Blu", 0x00, 0x7C, "dark"},
        {"Celeste", 0xE0, 0x7F, "light"}, {"Violetto", 0x1F, 0x7C, "red"},
    };
    return rows;
}

// ---- the fixture image --------------------------------------------------------------------------

constexpr std::size_t kFixtureSize =
    2700000; // bytes; past the last palette block, not whole sectors

// splitmix64: a fixed stream, so that every run sees the same "foreign" image.
class Prng {
  public:
    explicit Prng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }

  private:
    std::uint64_t state_;
};

// Full-width code of a shown character: letters and the full stop; anything else as the code
// between the capitals and the small letters, which shows as a blank.
inline void Put_Full_Width(Bytes& run, char c) {
    if (c >= 'A' && c <= 'Z')
        run.insert(run.end(), {0x82, static_cast<std::uint8_t>(0x60 + (c - 'A'))});
    else if (c >= 'a' && c <= 'z')
        run.insert(run.end(), {0x82, static_cast<std::uint8_t>(0x81 + (c - 'a'))});
    else if (c == '.')
        run.insert(run.end(), {0x81, 0x44});
    else
        run.insert(run.end(), {0x82, 0x80});
}

struct StoredName {
    Bytes bytes;         // what lies at the location (the longer of the two lists' lengths)
    std::string shown3d; // what the name display gives for the 3D length
    std::string shown2d; // ... and for the 2D length
};

class Fixture {
  public:
    Fixture() : image_(kFixtureSize), names_(kTeams3D) {
        Prng prng(0x5EED0F5EEDULL);
        for (std::uint8_t& b : image_)
            b = prng.Byte();
        Place_Names();
        // Palettes and classes: every byte known from a second stream, classes mostly real ones.
        Prng colours(0xC0104125ULL);
        for (int team = 0; team < kTeams2D; ++team)
            for (int i = 0; i < 64; ++i)
                At(Palette_Block_Pos(team) + i) = colours.Byte();
        for (int k = 0; k < kTeams3D; ++k) {
            const ClassRow& home = Class_Rows()[k % 8];
            const ClassRow& away = Class_Rows()[(k + 3) % 8];
            At(Home_Pos(k)) = home.lo;
            At(Home_Pos(k) + 1) = home.hi;
            At(Away_Pos(k)) = away.lo;
            At(Away_Pos(k) + 1) = away.hi;
            if (k % 7 == 6)
                std::swap(At(Home_Pos(k)), At(Home_Pos(k) + 1)); // a code of no class
            if (k % 11 == 5)
                At(Away_Pos(k)) = At(Away_Pos(k) + 1) = 0;
        }
    }

    const Bytes& bytes() const { return image_; }
    std::uint8_t& At(int pos) { return image_[static_cast<std::size_t>(pos - 1)]; }
    std::uint8_t At(int pos) const { return image_[static_cast<std::size_t>(pos - 1)]; }
    const StoredName& Name(int index3d) const { return names_[static_cast<std::size_t>(index3d)]; }

    std::string Kit_Text(int team, int kit) const {
        return Hex(&image_[Kit_Pos(team, kit) - 1], 30);
    }
    std::string Code(int pos) const { return Hex(&image_[pos - 1], 2); }
    // Class name for the two bytes at pos, "-" for none.
    std::string Class_Name(int pos) const {
        for (const ClassRow& c : Class_Rows())
            if (At(pos) == c.lo && At(pos + 1) == c.hi)
                return c.name;
        return "-";
    }

    void Save(const fs::path& path) const { Write_File(path, image_); }

  private:
    // A name that every team's row can show whole: the list text cut or padded with blanks.
    static StoredName From_Text(const std::string& text, int chars) {
        StoredName name;
        for (int i = 0; i < chars; ++i) {
            const char c =
                i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ';
            Put_Full_Width(name.bytes, c);
            name.shown3d += (std::isalpha(static_cast<unsigned char>(c)) || c == '.') ? c : ' ';
        }
        name.shown2d = name.shown3d;
        return name;
    }

    void Place_Names() {
        for (const TeamRow& row : kTeamRows) {
            StoredName& name = names_[static_cast<std::size_t>(row.index3d)];
            if (row.offset) {
                name = From_Text(row.text, row.length3d / 2);
            }
        }
        // Rows with the cases that the name display treats apart.
        auto set = [&](int index3d, Bytes bytes, std::string shown3d, std::string shown2d = {}) {
            StoredName& n = names_[static_cast<std::size_t>(index3d)];
            n.bytes = std::move(bytes);
            n.shown3d = shown3d;
            n.shown2d = shown2d.empty() ? shown3d : shown2d;
        };
        set(10, {0x82, 0x68, 0x82, 0x73, 0x82, 0x60, 0x82, 0x6B, 0x82, 0x78}, "ITALY");
        // A full-width digit and an unknown symbol show as blanks; 'z' and 'Z' are the edges.
        set(11, {0x82, 0x62, 0x82, 0x4F, 0x82, 0x9A, 0x82, 0x79, 0x81, 0x45}, "C zZ ");
        // A first byte 0x20 is doubled into a blank; the run's lone last byte shows as a blank.
        set(2, {0x20, 0x82, 0x60, 0x82, 0x61, 0x82, 0x62, 0x82, 0x63, 0x82}, " ABCD ");
        // Only the first blank byte is doubled; after the second the grid is off by one.
        set(42, {0x82, 0x60, 0x20, 0x82, 0x61, 0x20, 0x82, 0x62}, "A B  ");
        set(87, {0x81, 0x44, 0x81, 0x44, 0x81, 0x44, 0x81, 0x44}, "....");
        // 17 bytes: eight characters and one blank byte where the list text has its blank.
        {
            Bytes b;
            for (char c : std::string("Euro"))
                Put_Full_Width(b, c);
            b.push_back(0x20);
            for (char c : std::string("AllS"))
                Put_Full_Width(b, c);
            set(54, b, "Euro AllS");
        }
        // 19 bytes without a blank byte: the lone last byte shows as a blank.
        {
            Bytes b;
            for (char c : std::string("WorldAllS"))
                Put_Full_Width(b, c);
            b.push_back(0x00);
            set(55, b, "WorldAllS ");
        }
        // The same place, 10 bytes for the 3D list and 11 for the 2D list.
        set(94, {0x82, 0x61, 0x82, 0x8F, 0x82, 0x83, 0x82, 0x81, 0x20, 0x82, 0x69}, "Boca  ",
            "Boca J");
        for (const TeamRow& row : kTeamRows) {
            const StoredName& name = names_[static_cast<std::size_t>(row.index3d)];
            if (row.offset) {
                EXPECT_EQ(name.bytes.size(),
                          static_cast<std::size_t>(std::max(row.length3d, row.length2d)))
                    << row.text;
                Poke(image_, row.offset, name.bytes);
            }
        }
        // The split name: "Po" then "rtu".
        Bytes first, second;
        for (char c : std::string("Po"))
            Put_Full_Width(first, c);
        for (char c : std::string("rtu"))
            Put_Full_Width(second, c);
        Poke(image_, kSplitPos1, first);
        Poke(image_, kSplitPos2, second);
        names_[4] = {{}, "Portu", "Portu"};
    }

    Bytes image_;
    std::vector<StoredName> names_;
};

// A test with a copy of the fixture image in its own folder.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        image = dir.file("foreign.bin");
        fixture.Save(image);
    }

    const Fixture& F() const { return fixture; }
    Bytes Image_Bytes() const { return Read_File(image); }

    TempDir dir;
    Fixture fixture;
    std::string image;
};

} // namespace clitest
