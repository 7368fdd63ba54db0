#pragma once
// What the VCDIFF reader and writer share: the file's magic and indicator bits, its integers, the
// default code table and xdelta3's LZMA secondary compression; not for other callers.

#include "image.h"
#include "status.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <lzma.h>

namespace vt::vcdiff {

inline constexpr std::array<std::uint8_t, 3> kMagic = {0xD6, 0xC3, 0xC4};
inline constexpr std::uint8_t kVersion = 0x00;

// Window indicator bits.
inline constexpr std::uint8_t kWinSource = 0x01;
inline constexpr std::uint8_t kWinTarget = 0x02;
inline constexpr std::uint8_t kWinAdler = 0x04; // xdelta3

inline constexpr int kMaxIntBytes = 10; // of a 64-bit integer

std::string N(std::uint64_t n);

// Appends `value` as a VCDIFF integer: seven bits a byte, most significant first.
void Put_Int(Bytes& out, std::uint64_t value);

// The default code table, as the RFC lays it out: each opcode one or two instructions.
enum Kind : std::uint8_t { kNoop = 0, kAdd = 1, kRun = 2, kCopy = 3 };
struct Half {
    Kind kind = kNoop;
    std::uint8_t size = 0; // 0: the size follows in the instructions
    std::uint8_t mode = 0;
};
struct Code {
    Half first, second;
};
using CodeTable = std::array<Code, 256>;
const CodeTable& Code_Table();

// The three continuing .xz streams of xdelta3's LZMA secondary compression, one per section kind;
// each compressed section is the next sync-flushed piece of its kind's stream.
class LzmaSections {
  public:
    LzmaSections() = default;
    LzmaSections(const LzmaSections&) = delete;
    LzmaSections& operator=(const LzmaSections&) = delete;
    ~LzmaSections();

    // Fills `out` whole from `in`, the next piece of stream `kind`; fails (a phrase to put after
    // the section's name) when the piece gives more or less, or asks too much memory.
    Status Decode(std::size_t kind, std::span<const std::uint8_t> in, Bytes& out);

  private:
    std::array<lzma_stream, 3> streams_{};
    std::array<bool, 3> started_{};
};

} // namespace vt::vcdiff
