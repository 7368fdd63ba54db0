#pragma once
// Unsigned integers of 1 to 8 bytes read from and written to bytes in a fixed order, whatever the
// host's: little-endian (lowest byte first) or big-endian (highest first). Callers check that the
// bytes are there.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {

constexpr std::uint64_t Load_Le(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

constexpr std::uint64_t Load_Be(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | at[i];
    return value;
}

// Fixed widths, spelt out so that the compiler makes each one load or store.
constexpr std::uint32_t Load_Le32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}

constexpr std::uint16_t Load_Be16(const std::uint8_t* at) {
    return std::uint16_t(at[0] << 8 | at[1]);
}

constexpr std::uint32_t Load_Be32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 |
           at[3];
}

constexpr void Store_Le32(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
    at[2] = std::uint8_t(value >> 16);
    at[3] = std::uint8_t(value >> 24);
}

constexpr void Store_Be32(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

// Appended to the end of `out`.
inline void Append_Le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

inline void Append_Be(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

} // namespace vt
