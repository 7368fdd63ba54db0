// The CUE sheet reader: any text gives a sheet or a failure; a sheet has tracks in ascending order,
// each with its INDEX 01 in a file the sheet names.

#include "fuzz_target.h"

#include "cue.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto sheet = vt::Parse_Cue(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!sheet) {
        vt::fuzz::Require(!sheet.error().empty());
        return 0;
    }
    vt::fuzz::Require(!sheet->tracks.empty() && !sheet->files.empty());
    int previous = 0;
    for (const vt::CueTrack& t : sheet->tracks) {
        vt::fuzz::Require(t.number > previous && t.number <= 99);
        vt::fuzz::Require(t.file < sheet->files.size() && t.sectorSize > 0);
        vt::fuzz::Require(!t.index0 || *t.index0 <= t.index1);
        previous = t.number;
    }
    for (const vt::CueFile& f : sheet->files)
        vt::fuzz::Require(!f.name.empty() && !f.type.empty());
    return 0;
}
