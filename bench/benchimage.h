#pragma once
// Images the benches read: a sample image made when missing, and random bytes to fill others.

#include <image.h>
#include <sample.h>
#include <sector.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <span>
#include <string>

namespace bench {

// Opens `path` read-only in `image`, first making it a sample image of `sectors` sectors when it
// is missing or has another size. False, with the reason on stderr, when either fails.
inline bool Open_Sample(vt::Image& image, const std::string& path,
                        std::uint64_t sectors = vt::kSampleSectors) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != sectors * vt::kSectorSize || ec) {
        std::printf("building %s (%llu sectors)\n", path.c_str(),
                    static_cast<unsigned long long>(sectors));
        if (const vt::Status made = vt::Make_Sample_Image(path, sectors, true); !made) {
            std::fprintf(stderr, "%s\n", made.error.c_str());
            return false;
        }
    }
    if (const vt::Status opened =
            image.Open_Image(path, vt::OpenMode::MustExist, vt::Access::ReadOnly);
        !opened) {
        std::fprintf(stderr, "%s\n", opened.error.c_str());
        return false;
    }
    return true;
}

// Fills `block` with the next bytes of `random`.
inline void Fill_Random(std::span<std::uint8_t> block, std::mt19937_64& random) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
        const std::uint64_t v = random();
        std::copy_n(reinterpret_cast<const std::uint8_t*>(&v),
                    std::min<std::size_t>(8, block.size() - i), block.begin() + std::ptrdiff_t(i));
    }
}

} // namespace bench
