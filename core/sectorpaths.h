#pragma once

// The ways of computing a sector's check bytes, each callable on its own: the codec calls the
// fastest this processor runs, picked once; tests and the sector fuzz target run every one the
// processor has on the same bytes. Nothing else includes this.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vt {

inline constexpr std::size_t kEccPBytes = 172; // P parity: 86 codewords of two symbols
inline constexpr std::size_t kEccQBytes = 104; // Q parity: 52 codewords of two symbols

// EDC (the CD-ROM's CRC-32) of n bytes from p.
using EdcFunction = std::uint32_t (*)(const std::uint8_t* p, std::size_t n);
// P parity (172 bytes) and Q parity (104 bytes) of a raw sector into p and q, which may point
// into it; with zeroHeader the four header bytes count as zero.
using EccFunction = void (*)(const std::uint8_t* sector, bool zeroHeader, std::uint8_t* p,
                             std::uint8_t* q);

template <typename Function> struct CheckPath {
    const char* name;   // what it needs of the processor ("default" when nothing)
    bool (*runsHere)(); // whether this processor has it
    Function compute;
};
using EdcPath = CheckPath<EdcFunction>;
using EccPath = CheckPath<EccFunction>;

// Every way built in, fastest first; the last runs anywhere.
std::span<const EdcPath> Edc_Paths();
std::span<const EccPath> Ecc_Paths();

// The first of each list that runs here.
std::uint32_t Compute_Edc(const std::uint8_t* p, std::size_t n);
void Compute_Ecc(const std::uint8_t* sector, bool zeroHeader, std::uint8_t* p, std::uint8_t* q);

} // namespace vt
