// diff of two full discs against cat of both, and patch-info of a patch against cat of the patch
// and its image, all as whole processes, page cache warm.
// Usage: changes_bench [FOLDER] [SECTORS] [RUNS]; the tool makes the images in FOLDER (default
// /tmp; 300000 sectors: a full disc; 11 runs of each) and removes them after.

#include "timing.h"

#include "sector.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kChangedRuns = 200;     // scattered runs of changed bytes in the second image
constexpr std::size_t kRunBytes = 40; // bytes of each

// Changes bytes of a copy of `from` in scattered runs, the kits of a few teams among them.
bool Make_Changed_Copy(const std::string& from, const std::string& to, std::uint64_t size) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
    std::mt19937_64 random(7);
    for (int i = 0; i < kChangedRuns; ++i) {
        const std::uint64_t at = random() % (size - kRunBytes);
        f.seekp(std::streamoff(at));
        for (std::size_t k = 0; k < kRunBytes; ++k)
            f.put(char(random()));
    }
    return bool(f);
}

} // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "/tmp";
    const std::uint64_t sectors = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 300000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 11;
    const std::uint64_t size = sectors * vt::kSectorSize;
    const std::string cli = VT_CLI_PATH;
    const std::string a = (folder / "changes_bench_a.bin").string();
    const std::string b = (folder / "changes_bench_b.bin").string();
    const std::string patch = (folder / "changes_bench.ppf").string();
    if (!bench::Run_Quietly({cli, "sample", a, "--sectors", std::to_string(sectors), "--force"}) ||
        !Make_Changed_Copy(a, b, size) || !bench::Run_Quietly({cli, "make-patch", a, b, patch})) {
        std::fprintf(stderr, "cannot make the images and the patch in %s\n", folder.c_str());
        return 1;
    }
    const std::vector<std::vector<std::string>> commands = {
        {"cat", a, b},
        {cli, "diff", a, b},
        {"cat", patch, a},
        {cli, "patch-info", patch, "--image", a}};
    bench::Time_Side_By_Side(commands, 1); // the page cache warm
    const std::vector<bench::Timing> t = bench::Time_Side_By_Side(commands, runs);
    std::printf("images          %llu sectors each (%.1f MB); %d runs of each, in turn; %u cores\n",
                static_cast<unsigned long long>(sectors), double(size) / 1e6, runs,
                std::max(1u, std::thread::hardware_concurrency()));
    std::printf("cat A B         best %.3f s  median %.3f s\n", t[0].best, t[0].median);
    std::printf("diff A B        best %.3f s  median %.3f s\n", t[1].best, t[1].median);
    std::printf("cat PATCH A     best %.3f s  median %.3f s\n", t[2].best, t[2].median);
    std::printf("patch-info      best %.3f s  median %.3f s\n", t[3].best, t[3].median);
    std::printf("diff/cat        best %.2f  median %.2f\n", t[1].best / t[0].best,
                t[1].median / t[0].median);
    std::printf("patch-info/cat  best %.2f  median %.2f\n", t[3].best / t[2].best,
                t[3].median / t[2].median);
    for (const std::string& f : {a, b, patch})
        std::filesystem::remove(f);
    return 0;
}
