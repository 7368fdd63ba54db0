// The tool's verify against cat of the same image, both as whole processes, page cache warm.
// Usage: verify_bench [IMAGE] [SECTORS] [RUNS]; the tool makes the image (`sample --sectors`) when
// it is missing or has another size (default /tmp/vt_verify_bench.bin, 300000 sectors: a full
// disc; 21 runs of each).

#include "timing.h"

#include "sector.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kDefaultSectors = 300000;
constexpr int kDefaultRuns = 21;
constexpr double kMega = 1e6;
constexpr int kCodecRuns = 5;              // best of
constexpr std::size_t kCodecSectors = 256; // sectors checked in memory

// Sectors of the image checked over and over in memory on one thread: the work verify spreads
// over the cores, without the reads.
double Codec_Mb_Per_Second(const std::string& path) {
    std::vector<std::uint8_t> block(kCodecSectors * vt::kSectorSize);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || std::fread(block.data(), 1, block.size(), f) != block.size())
        std::exit(1);
    std::fclose(f);
    const double seconds = bench::Best_Seconds(kCodecRuns, [&] {
        bool ok = true;
        for (std::size_t i = 0; i < kCodecSectors; ++i)
            ok &= vt::Check_Sector(
                      vt::ConstSectorBytes(block.data() + i * vt::kSectorSize, vt::kSectorSize))
                      .valid;
        return ok;
    });
    return double(block.size()) / seconds / kMega;
}

// The first figure of /proc/loadavg: other work competes with verify for the cores.
std::string Load_Average() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char text[32] = "?";
    if (f) {
        if (std::fscanf(f, "%31s", text) != 1)
            text[0] = '?', text[1] = 0;
        std::fclose(f);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "/tmp/vt_verify_bench.bin";
    const std::uint64_t sectors = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultSectors;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultRuns;
    const std::uint64_t size = sectors * vt::kSectorSize;
    const std::string cli = VT_CLI_PATH;

    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != size || ec) {
        std::printf("building %s (%llu sectors)\n", path.c_str(),
                    static_cast<unsigned long long>(sectors));
        if (!bench::Run_Quietly(
                {cli, "sample", path, "--sectors", std::to_string(sectors), "--force"})) {
            std::fprintf(stderr, "%s sample %s --sectors %llu failed\n", cli.c_str(), path.c_str(),
                         static_cast<unsigned long long>(sectors));
            return 1;
        }
    }
    const std::vector<std::vector<std::string>> commands = {{"cat", path}, {cli, "verify", path}};
    bench::Time_Side_By_Side(commands, 1); // the page cache warm, and verify known to pass
    const std::string loadBefore = Load_Average();
    const std::vector<bench::Timing> t = bench::Time_Side_By_Side(commands, runs);

    const auto rate = [&](double seconds) { return double(size) / seconds / kMega; };
    std::printf("image        %s, %llu sectors, %.1f MB; %d runs of each, in turn\n", path.c_str(),
                static_cast<unsigned long long>(sectors), double(size) / kMega, runs);
    std::printf("machine      %u cores; load average %s before, %s after\n",
                std::max(1u, std::thread::hardware_concurrency()), loadBefore.c_str(),
                Load_Average().c_str());
    std::printf("cat          best %.3f s (%5.0f MB/s)  median %.3f s\n", t[0].best,
                rate(t[0].best), t[0].median);
    std::printf("verify       best %.3f s (%5.0f MB/s)  median %.3f s\n", t[1].best,
                rate(t[1].best), t[1].median);
    std::printf("verify/cat   best %.2f  median %.2f\n", t[1].best / t[0].best,
                t[1].median / t[0].median);
    std::printf("Form 1 check %5.0f MB/s in memory on 1 thread\n", Codec_Mb_Per_Second(path));
    return 0;
}
