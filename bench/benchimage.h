#pragma once
// Images the benches read: a sample image made when missing, and random bytes to fill others.

#include <image.h>
#include <sample.h>
#include <sector.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// Writes `a` of `size` random bytes and `b` the same but for what `change` makes of each block
// (its bytes and where they begin) in between. False when a file cannot be written.
inline bool Write_Image_Pair(
    const std::string& a, const std::string& b, std::uint64_t size, std::mt19937_64& random,
    const std::function<void(std::span<std::uint8_t> block, std::uint64_t at)>& change) {
    constexpr std::size_t kBlock = 4 << 20; // bytes per write
    const int fa = ::open(a.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int fb = ::open(b.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool written = fa >= 0 && fb >= 0;
    std::vector<std::uint8_t> block(kBlock);
    for (std::uint64_t at = 0; written && at < size; at += kBlock) {
        const auto piece =
            std::span(block).first(std::size_t(std::min<std::uint64_t>(kBlock, size - at)));
        Fill_Random(piece, random);
        written = ::write(fa, piece.data(), piece.size()) == ssize_t(piece.size());
        change(piece, at);
        written = written && ::write(fb, piece.data(), piece.size()) == ssize_t(piece.size());
    }
    written = (fa < 0 || ::close(fa) == 0) && written;
    return (fb < 0 || ::close(fb) == 0) && written;
}

} // namespace bench
