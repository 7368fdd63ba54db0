// The xdelta (VCDIFF) reader, LZMA sections included: see patch_target.h for what every input must
// keep.

#include "patch_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vt::fuzz::Fuzz_Patch(vt::PatchFormat::Xdelta, data, size);
}
