// The DAT reader: any bytes give a DAT or a failure that says why; every hex kept is lower case of
// its length, and matching never fails hard.

#include "fuzz_target.h"

#include "dat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dat = vt::Parse_Dat(std::span(data, size));
    if (!dat) {
        vt::fuzz::Require(!dat.error().empty());
        return 0;
    }
    const auto hex = [](const std::string& s, std::size_t digits) {
        if (s.empty())
            return true;
        if (s.size() != digits)
            return false;
        for (const char c : s)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
        return true;
    };
    for (const vt::DatRom& rom : dat->roms) {
        vt::fuzz::Require(hex(rom.crc32, 8) && hex(rom.md5, 32) && hex(rom.sha1, 40));
        vt::fuzz::Require(rom.name.size() <= vt::kMaxDatText && rom.game.size() <= vt::kMaxDatText);
    }
    if (!dat->roms.empty()) {
        const vt::DatRom& first = dat->roms.front();
        const auto matches =
            vt::Match_Dat(*dat, first.size.value_or(0), {first.crc32, first.md5, first.sha1});
        vt::fuzz::Require(first.sha1.empty() || !first.size || !matches.empty());
        vt::fuzz::Require(!vt::Dat_Lines(matches).empty());
    }
    return 0;
}
