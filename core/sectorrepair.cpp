/*
 * Gives chosen damaged sectors new check bytes in two passes. The first checks each chosen sector
 * and gives up on the whole request at the first one it cannot accept. The second runs inside the
 * callback handed to Save_Runs, which reads the sectors of one window again and recomputes them.
 * That callback borrows the sorted list, so the list moves into the report after the save has
 * returned.
 */
#include "sectorrepair.h"

#include <algorithm>
#include <vector>

namespace vt {
namespace {

Result<Bytes> Read_Sector(const Image& image, std::uint64_t s) {
    // Image positions are 1-based: sector 2 begins at offset 4704 and is read from position 4705.
    ReadResult read = image.Read_Bytes(ImagePos(s * kSectorSize + 1), kSectorSize);
    if (!read.status)
        return read.status;
    // A read may succeed with fewer bytes, yet the callers lay a fixed 2352-byte span over the
    // result.
    if (read.got != kSectorSize)
        return Status::Fail("Settore " + std::to_string(s) + " letto solo in parte");
    return std::move(read.bytes);
}

} // namespace

RepairReport Repair_Sectors(Image& image, std::span<const std::uint64_t> sectors, bool dryRun,
                            const SaveOptions& options) {
    RepairReport report;
    std::vector<std::uint64_t> chosen(sectors.begin(), sectors.end());
    // Ascending order is what the binary search in the callback relies on; {7, 3, 7} becomes {3,
    // 7}.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    const std::int64_t size = image.size();
    if (size < 0) {
        report.status = Status::Fail("Impossibile conoscere la dimensione dell'immagine");
        return report;
    }
    // Rounds down: an image of 5000 bytes has 2 whole sectors, so sector 2 is refused.
    const std::uint64_t count = std::uint64_t(size) / kSectorSize;
    // Every chosen sector is checked first; only their numbers are kept, and the save reads each
    // again for the window it is in, so memory stays bounded however many there are.
    for (const std::uint64_t s : chosen) {
        const auto refuse = [&](const std::string& why) {
            report.status = Status::Fail("Settore " + std::to_string(s) + " " + why +
                                         ": nulla è stato scritto");
            return report;
        };
        if (s >= count)
            return refuse("oltre la fine dell'immagine (" + std::to_string(count) + " settori)");
        const auto bytes = Read_Sector(image, s);
        if (!bytes) {
            report.status = Nothing_Written(bytes.status());
            return report;
        }
        const SectorCheck before = Check_Sector(ConstSectorBytes(bytes->data(), kSectorSize));
        // Comes before the test of `valid`, which is also true for an unchecked sector and would
        // give the wrong reason.
        if (!before.checked)
            return refuse("non ha byte di controllo da ricalcolare");
        if (before.valid)
            return refuse("non è danneggiato");
    }
    if (dryRun || chosen.empty()) {
        report.repaired = std::move(chosen);
        return report;
    }
    const RunSource runs = [&](std::uint64_t begin,
                               std::uint64_t end) -> Result<std::vector<ByteRun>> {
        std::vector<ByteRun> window;
        // Rounding `begin` down includes a sector that starts before the window: for 2400 to 7200
        // the runs are sectors 1 to 3.
        for (auto s = std::lower_bound(chosen.begin(), chosen.end(), begin / kSectorSize);
             s != chosen.end() && *s * kSectorSize < end; ++s) {
            auto bytes = Read_Sector(image, *s);
            if (!bytes)
                return bytes.status();
            Bytes sector = std::move(bytes).value();
            Recompute_Check_Bytes(SectorBytes(sector.data(), kSectorSize));
            window.push_back({ImagePos(*s * kSectorSize + 1), std::move(sector)});
        }
        return window;
    };
    SaveOptions raw = options;
    raw.raw = true; // the check bytes are made here
    const SaveInfo info{"Riparazione " + std::to_string(chosen.size()) +
                            (chosen.size() == 1 ? " settore" : " settori"),
                        0, -1};
    report.status = Save_Runs(image, runs, info, raw);
    if (report.status)
        report.repaired = std::move(chosen);
    return report;
}

} // namespace vt
