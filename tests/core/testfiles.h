#pragma once

// Scratch files for the core tests: a private folder per test and byte-level file access.

#include "image.h"
#include "sample.h"
#include "scratch.h"
#include "sector.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace vt::test {

// Bytes of a zero-filled raw image whose sectors 0..1136 hold every position the editor uses.
inline constexpr std::size_t kScratchImageBytes = kMinSampleSectors * kSectorSize;

using scratch::Poke;
using scratch::Read_File;
using scratch::TempDir;
using scratch::Write_File;

// The parts one after another.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

} // namespace vt::test
