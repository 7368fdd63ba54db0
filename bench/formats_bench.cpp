// xdelta patches of a full disc, side by side in one run: our writer and reader against `cat` of
// both images and against xdelta3 making and applying its own patch; page cache warm. Each step
// runs in a child process, so that its peak memory is its own.
// Usage: formats_bench [FOLDER] [SECTORS]; writes two images of SECTORS raw sectors (default
// 300000) into FOLDER (default: the current folder), the second with 200 scattered runs of
// incompressible bytes changed, and removes them after. Needs xdelta3 on the PATH.

#include "benchimage.h"
#include "timing.h"

#include "image.h"
#include "journal.h"
#include "patchapply.h"
#include "patchformat.h"
#include "vcdiff.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 3;                // best of
constexpr std::size_t kSector = 2352;   // bytes of a raw sector
constexpr int kChangedRuns = 200;       // scattered over the disc
constexpr std::size_t kRunBytes = 2000; // bytes of each changed run
constexpr double kMega = 1e6;
constexpr std::size_t kMaxChanges = 64 << 20; // bytes of changes the apply may hold

bool Write_Images(const std::string& a, const std::string& b, std::uint64_t size) {
    std::mt19937_64 random(42);
    std::vector<std::uint64_t> starts;
    for (int i = 0; i < kChangedRuns; ++i)
        starts.push_back(random() % (size - kRunBytes));
    return bench::Write_Image_Pair(
        a, b, size, random, [&](std::span<std::uint8_t> block, std::uint64_t at) {
            for (const std::uint64_t s : starts)
                for (std::uint64_t k = s; k < s + kRunBytes; ++k)
                    if (k >= at && k < at + block.size())
                        block[std::size_t(k - at)] = std::uint8_t(random());
        });
}

struct Measure {
    double seconds = 1e30;
    long peakKb = 0;
};

// Best of kRuns of `step` run in a child (which ends with its result), with its peak RSS;
// `prepare` runs before each, untimed.
Measure In_Child(const std::function<bool()>& step, const std::function<void()>& prepare = {}) {
    Measure m;
    for (int i = 0; i < kRuns; ++i) {
        if (prepare)
            prepare();
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(step() ? 0 : 1);
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a step failed\n");
            std::exit(1);
        }
        m.seconds = std::min(
            m.seconds,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        m.peakKb = std::max(m.peakKb, usage.ru_maxrss);
    }
    return m;
}

Measure Command(const std::string& command) {
    return In_Child([&command] {
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        return false;
    });
}

bool Open(vt::Image& image, const std::string& path) {
    const vt::Status opened = image.Open_Image(path, vt::OpenMode::MustExist, vt::Access::ReadOnly);
    if (!opened)
        std::fprintf(stderr, "%s\n", opened.error.c_str());
    return opened.ok;
}

bool Make_Ours(const std::string& a, const std::string& b, const std::string& out) {
    vt::Image original, modified;
    if (!Open(original, a) || !Open(modified, b))
        return false;
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const vt::Status made =
        vt::Write_Vcdiff(vt::Image_Source(original), vt::Image_Source(modified),
                         [fd](std::span<const std::uint8_t> bytes) {
                             return ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size())
                                        ? vt::Status::Ok()
                                        : vt::Status::Fail("write");
                         });
    if (!made)
        std::fprintf(stderr, "%s\n", made.error.c_str());
    return ::close(fd) == 0 && made.ok;
}

// Decodes and checks the whole patch against the image, holding the changes: what apply-patch
// does before its one save.
bool Apply_Ours(const std::string& image, const std::string& patchPath) {
    vt::Image original, patch;
    if (!Open(original, image) || !Open(patch, patchPath))
        return false;
    const vt::ByteSource source = vt::Image_Source(original);
    vt::ChangeList changes(source, kMaxChanges);
    const vt::PatchReport report = vt::Read_Vcdiff(vt::Image_Source(patch), source, changes, {});
    if (!report.status)
        std::fprintf(stderr, "%s\n", report.status.error.c_str());
    return report.status.ok && report.changed > 0;
}

// apply-patch's core: decode, check, spool and write the changes as one journaled save.
bool Save_Ours(const std::string& image, const std::string& patchPath) {
    vt::Image target, patch;
    if (!target.Open_Image(image, vt::OpenMode::MustExist) || !Open(patch, patchPath))
        return false;
    const vt::FormatApplied applied =
        vt::Apply_Format_Patch(target, vt::Image_Source(patch), {false, "bench.xdelta"});
    if (!applied.status)
        std::fprintf(stderr, "%s\n", applied.status.error.c_str());
    return applied.status.ok && applied.changed > 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    const std::uint64_t sectors = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300000;
    const std::uint64_t size = sectors * kSector;
    const auto file = [&folder](const char* name) { return (folder / name).string(); };
    const std::string a = file("formats_bench_a.bin"), b = file("formats_bench_b.bin");
    const std::string ours = file("formats_bench_ours.xdelta");
    const std::string theirs = file("formats_bench_xdelta3.xdelta");
    const std::string out = file("formats_bench_out.bin");
    const std::string copy = file("formats_bench_copy.bin");
    if (!Write_Images(a, b, size)) {
        std::perror("writing the images");
        return 1;
    }
    Command("cat " + a + " " + b + " >/dev/null"); // warm the page cache
    const Measure cat = Command("cat " + a + " " + b + " >/dev/null");
    const Measure make = In_Child([&] { return Make_Ours(a, b, ours); });
    const Measure make3 = Command("xdelta3 -e -f -s " + a + " " + b + " " + theirs);
    const Measure apply = In_Child([&] { return Apply_Ours(a, theirs); });
    const Measure save = In_Child(
        [&] { return Save_Ours(copy, theirs); },
        [&] {
            std::filesystem::copy_file(a, copy, std::filesystem::copy_options::overwrite_existing);
            (void)vt::Remove_Journal(copy);
        });
    const Measure apply3 = Command("xdelta3 -d -f -s " + a + " " + theirs + " " + out);
    const auto oursSize = std::filesystem::file_size(ours);
    const auto theirsSize = std::filesystem::file_size(theirs);
    (void)vt::Remove_Journal(copy);
    for (const std::string& path : {a, b, ours, theirs, out, copy})
        std::filesystem::remove(path);

    const auto line = [](const char* what, const Measure& m) {
        std::printf("%-38s %7.3f s  %6.0f MiB peak RSS\n", what, m.seconds,
                    double(m.peakKb) / 1024);
    };
    std::printf("images: 2 x %.1f MB (%llu sectors), %d changed runs of %zu bytes\n",
                double(size) / kMega, static_cast<unsigned long long>(sectors), kChangedRuns,
                kRunBytes);
    line("cat of both images", cat);
    line("our xdelta writer", make);
    line("xdelta3 -e -s", make3);
    line("our reader of xdelta3's patch (check)", apply);
    line("our apply of it (one journaled save)", save);
    line("xdelta3 -d -s (writes a new file)", apply3);
    std::printf("patch sizes: ours %llu bytes, xdelta3's %llu bytes (%.2f x)\n",
                static_cast<unsigned long long>(oursSize),
                static_cast<unsigned long long>(theirsSize), double(oursSize) / double(theirsSize));
    std::printf("our writer: %.2f x cat, %.2f x xdelta3 -e; our apply: %.2f x xdelta3 -d\n",
                make.seconds / cat.seconds, make.seconds / make3.seconds,
                save.seconds / apply3.seconds);
    return 0;
}
