#pragma once
// BPS ("beat") written here from the format's public description, for the tests that judge our
// reader and writer: its integers, its CRC32 and its footer.

#include "image.h"

#include <cstddef>
#include <cstdint>

namespace vt::beat {

inline std::uint32_t Crc32(const Bytes& bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline void Beat_Int(Bytes& out, std::uint64_t data) {
    while (true) {
        std::uint64_t x = data & 0x7f;
        data >>= 7;
        if (data == 0) {
            out.push_back(std::uint8_t(0x80 | x));
            break;
        }
        out.push_back(std::uint8_t(x));
        data--;
    }
}

inline void Le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

inline void Beat_Footer(Bytes& patch, const Bytes& source, const Bytes& target) {
    Le32(patch, Crc32(source, source.size()));
    Le32(patch, Crc32(target, target.size()));
    Le32(patch, Crc32(patch, patch.size()));
}

} // namespace vt::beat
