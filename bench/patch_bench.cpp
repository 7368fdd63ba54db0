// make-patch against cat of both images, each a process of its own, page cache warm: the tool's
// own buffers and reads are what is timed, as a user runs it.
// Usage: patch_bench [FOLDER] [SECTORS]; writes two images of SECTORS raw sectors (default
// 300000, a full disc) into FOLDER (default: the current folder), the second with a change every
// 64 KiB, and removes them after.

#include "benchimage.h"
#include "timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 5;                    // best of
constexpr std::size_t kChangeEvery = 65536; // bytes between changed runs
constexpr std::size_t kChangeBytes = 40;    // bytes of each changed run
constexpr std::uint64_t kSectorBytes = 2352;
constexpr double kMega = 1e6;
constexpr double kTarget = 1.5; // make-patch at most this many times cat

bool Write_Images(const std::string& a, const std::string& b, std::uint64_t size) {
    std::mt19937_64 random(42);
    return bench::Write_Image_Pair(
        a, b, size, random, [](std::span<std::uint8_t> block, std::uint64_t) {
            for (std::size_t i = 0; i + kChangeBytes <= block.size(); i += kChangeEvery)
                for (std::size_t k = 0; k < kChangeBytes; ++k)
                    block[i + k] ^= 0xA5;
        });
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    const std::uint64_t sectors = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300000;
    const std::uint64_t size = sectors * kSectorBytes;
    const std::string a = (folder / "patch_bench_a.bin").string();
    const std::string b = (folder / "patch_bench_b.bin").string();
    const std::string out = (folder / "patch_bench.ppf").string();
    if (!Write_Images(a, b, size)) {
        std::perror("writing the images");
        return 1;
    }
    const std::vector<std::string> cat = {"cat", a, b};
    const std::vector<std::string> make = {VT_CLI_PATH, "make-patch", a, b, out};
    bench::Run_Quietly(cat); // warm the page cache
    bench::Run_Quietly(make);
    // Turn about, so that neither gains from the other's place in the run.
    double catBest = 1e30, makeBest = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        catBest =
            std::min(catBest, bench::Best_Seconds(1, [&] { return bench::Run_Quietly(cat); }));
        makeBest =
            std::min(makeBest, bench::Best_Seconds(1, [&] { return bench::Run_Quietly(make); }));
    }
    const auto patchSize = std::filesystem::file_size(out);
    for (const std::string& path : {a, b, out})
        std::filesystem::remove(path);
    const double ratio = makeBest / catBest;
    std::printf("images: 2 x %llu sectors (%.0f MB each), patch %.1f MB\n",
                static_cast<unsigned long long>(sectors), double(size) / kMega,
                double(patchSize) / kMega);
    std::printf("cat both:   %.3f s (%.0f MB/s)\n", catBest, 2 * double(size) / kMega / catBest);
    std::printf("make-patch: %.3f s (%.0f MB/s), %.2f x cat (target at most %.1f)\n", makeBest,
                2 * double(size) / kMega / makeBest, ratio, kTarget);
    return ratio <= kTarget ? 0 : 3;
}
