#include "sectorrepair.h"

#include <algorithm>
#include <vector>

namespace vt {

RepairReport Repair_Sectors(Image& image, std::span<const std::uint64_t> sectors, bool dryRun,
                            const SaveOptions& options) {
    RepairReport report;
    std::vector<std::uint64_t> chosen(sectors.begin(), sectors.end());
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    const std::int64_t size = image.size();
    if (size < 0) {
        report.status = Status::Fail("Impossibile conoscere la dimensione dell'immagine");
        return report;
    }
    const std::uint64_t count = std::uint64_t(size) / kSectorSize;
    std::vector<ByteRun> runs;
    for (const std::uint64_t s : chosen) {
        const auto refuse = [&](const std::string& why) {
            report.status = Status::Fail("Settore " + std::to_string(s) + " " + why +
                                         ": nulla è stato scritto");
            return report;
        };
        if (s >= count)
            return refuse("oltre la fine dell'immagine (" + std::to_string(count) + " settori)");
        ReadResult read = image.Read_Bytes(ImagePos(s * kSectorSize + 1), kSectorSize);
        if (!read.status) {
            report.status = Nothing_Written(read.status);
            return report;
        }
        SectorBytes bytes(read.bytes.data(), kSectorSize);
        const SectorCheck before = Check_Sector(bytes);
        if (!before.checked)
            return refuse("non ha byte di controllo da ricalcolare");
        if (before.valid)
            return refuse("non è danneggiato");
        Recompute_Check_Bytes(bytes);
        runs.push_back({ImagePos(s * kSectorSize + 1), std::move(read.bytes)});
    }
    if (dryRun || runs.empty()) {
        report.repaired = std::move(chosen);
        return report;
    }
    SaveOptions raw = options;
    raw.raw = true; // the check bytes are made here
    const SaveInfo info{"Riparazione " + std::to_string(runs.size()) +
                            (runs.size() == 1 ? " settore" : " settori"),
                        0, -1};
    report.status = Save_Runs(image, runs, info, raw);
    if (report.status)
        report.repaired = std::move(chosen);
    return report;
}

} // namespace vt
