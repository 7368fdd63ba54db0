// The BPS reader: see patch_target.h for what every input must keep. Inputs of even size get the
// patch CRC32 they need, so that the fuzzer reaches the actions behind it.

#include "patch_target.h"

#include <vector>

#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kCrcBytes = 4;
    if (size < 16 || size % 2 != 0)
        return vt::fuzz::Fuzz_Patch(vt::PatchFormat::Bps, data, size);
    std::vector<std::uint8_t> fixed(data, data + size);
    const std::uint32_t crc = std::uint32_t(crc32_z(0, fixed.data(), size - kCrcBytes));
    for (std::size_t i = 0; i < kCrcBytes; ++i)
        fixed[size - kCrcBytes + i] = std::uint8_t(crc >> (8 * i));
    return vt::fuzz::Fuzz_Patch(vt::PatchFormat::Bps, fixed.data(), size);
}
