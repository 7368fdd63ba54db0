// The sector check: any 2352 bytes are classed without failing hard, after the check bytes are
// recomputed a sector that carries them is valid, and every way of computing them that this
// processor runs gives the same bytes.

#include "fuzz_target.h"

#include "sector.h"
#include "sectorpaths.h"

#include <algorithm>
#include <array>

namespace {

void Require_Paths_Agree(const std::uint8_t* data, std::size_t size,
                         const vt::ConstSectorBytes sector) {
    const std::uint32_t edc = vt::Compute_Edc(data, size);
    for (const vt::EdcPath& path : vt::Edc_Paths())
        if (path.runsHere())
            vt::fuzz::Require(path.compute(data, size) == edc);
    for (const bool zeroHeader : {false, true}) {
        std::array<std::uint8_t, vt::kEccPBytes + vt::kEccQBytes> first{};
        vt::Compute_Ecc(sector.data(), zeroHeader, first.data(), first.data() + vt::kEccPBytes);
        for (const vt::EccPath& path : vt::Ecc_Paths()) {
            if (!path.runsHere())
                continue;
            std::array<std::uint8_t, vt::kEccPBytes + vt::kEccQBytes> pq{};
            path.compute(sector.data(), zeroHeader, pq.data(), pq.data() + vt::kEccPBytes);
            vt::fuzz::Require(pq == first);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::uint8_t, vt::kSectorSize> sector{};
    std::copy_n(data, std::min(size, sector.size()), sector.begin());
    Require_Paths_Agree(data, size, sector);
    const vt::SectorCheck before = vt::Check_Sector(sector);
    vt::fuzz::Require(before.checked || before.valid);
    vt::Recompute_Check_Bytes(sector);
    const vt::SectorCheck after = vt::Check_Sector(sector);
    vt::fuzz::Require(after.kind == before.kind);
    vt::fuzz::Require(after.valid);
    return 0;
}
