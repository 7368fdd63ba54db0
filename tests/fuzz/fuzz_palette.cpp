// Every palette reader of the core's table: any bytes give fifteen colours or a failure, and
// those colours survive a round trip through the same format. One target for all of them, so a
// new format is fuzzed from its row on.

#include "fuzz_target.h"

#include "palettefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vt;
    for (const PaletteFormatRow& row : Palette_Formats()) {
        const auto read = row.read(std::span(data, size));
        if (!read) {
            fuzz::Require(!read.error().empty());
            continue;
        }
        const KitColours kit = Kit_From_Palette(*read, {});
        const auto again = row.read(row.write(kit, "fuzz"));
        fuzz::Require(again.ok());
        fuzz::Require(Kit_From_Palette(*again, kit) == kit);
    }
    return 0;
}
