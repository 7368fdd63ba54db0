// verify --hashes against md5sum of the same image, side by side in one run, page cache warm.
// Usage: hash_bench [IMAGE] [SECTORS]; builds the sample image there when it is missing or has
// another size (default /tmp/vt_hash_bench.bin, 300000 sectors: a full disc).

#include "benchimage.h"
#include "timing.h"

#include "hashes.h"
#include "image.h"
#include "sample.h"
#include "sector.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t kDefaultSectors = 300000;
constexpr int kRuns = 5; // best of, taken in turns
constexpr double kMega = 1e6;

} // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "/tmp/vt_hash_bench.bin";
    const std::uint64_t sectors = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : kDefaultSectors;
    const std::uint64_t size = sectors * vt::kSectorSize;
    vt::Image image;
    if (!bench::Open_Sample(image, path, sectors))
        return 1;
    if (!vt::Hash_Image(image)) // warm the page cache
        return 1;
    image.Close_Image();

    double md5sum = 1e30, verify = 1e30;
    for (int i = 0; i < kRuns; ++i) {
        md5sum = std::min(md5sum, bench::Best_Seconds(1, [&] {
                              return bench::Run_Quietly({"md5sum", path});
                          }));
        verify = std::min(verify, bench::Best_Seconds(1, [&] {
                              return bench::Run_Quietly({VT_CLI_PATH, "verify", path, "--hashes"});
                          }));
    }
    const double alone = bench::Best_Seconds(kRuns, [&] {
        vt::Image again;
        return again.Open_Image(path, vt::OpenMode::MustExist, vt::Access::ReadOnly).ok &&
               vt::Hash_Image(again).ok();
    });
    const auto rate = [&](double seconds) { return double(size) / seconds / kMega; };
    std::printf("image                %s, %.1f MB, %u cores\n", path.c_str(), double(size) / kMega,
                std::max(1u, std::thread::hardware_concurrency()));
    std::printf("md5sum               %7.0f MB/s  %.3f s\n", rate(md5sum), md5sum);
    std::printf("verify --hashes      %7.0f MB/s  %.3f s  (verify --hashes / md5sum %.2f)\n",
                rate(verify), verify, verify / md5sum);
    std::printf("hashes alone         %7.0f MB/s  %.3f s  (in process)\n", rate(alone), alone);
    return 0;
}
