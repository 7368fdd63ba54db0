#include "sector.h"

#include "sectorpaths.h"
#include "sectorrepair.h"

#include "alignedbuffer.h"
#include "byteorder.h"
#include "fileio.h"
#include "transaction.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vt {

namespace {

constexpr std::array<std::uint8_t, 12> kSync{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kHeaderOffset = 12; // minute, second, frame (BCD), mode
constexpr std::size_t kModeOffset = 15;
constexpr std::size_t kSubheaderOffset = 16; // file, channel, submode, coding; twice
constexpr std::size_t kSubheaderBytes = 8;
constexpr std::size_t kSubmodeOffset = 18;
constexpr std::uint8_t kSubmodeForm2 = 0x20;
constexpr std::uint8_t kSubmodeData = 0x08;
constexpr std::size_t kPOffset = 2076; // P parity, then Q parity
constexpr std::size_t kQOffset = kPOffset + kEccPBytes;

struct KindRules {
    SectorLayout layout;
    std::size_t edcBegin = 0; // first byte the EDC covers
    std::size_t edcPos = 0;   // where the EDC is stored, little-endian; it covers up to here
    bool ecc = false;
    bool zeroHeader = false;    // ECC computed with the header taken as zero
    bool zeroEdcIsNone = false; // a stored EDC of zero means the sector carries none
};

// Indexed by SectorKind.
constexpr std::array<KindRules, 4> kRules{{
    {{16, 2064, 2064}, 0, 2064, true, false, false},  // Mode1
    {{24, 2072, 2072}, 16, 2072, true, true, true},   // Mode2Form1
    {{24, 2348, 2348}, 16, 2348, false, false, true}, // Mode2Form2
    {{0, 0, 0}, 0, 0, false, false, false},           // NoSync
}};

const KindRules& Rules(SectorKind kind) {
    return kRules[static_cast<std::size_t>(kind)];
}

SectorKind Kind_Of(const std::uint8_t* s) {
    if (std::memcmp(s, kSync.data(), kSync.size()) != 0)
        return SectorKind::NoSync;
    switch (s[kModeOffset]) {
    case 1:
        return SectorKind::Mode1;
    case 2:
        return (s[kSubmodeOffset] & kSubmodeForm2) ? SectorKind::Mode2Form2
                                                   : SectorKind::Mode2Form1;
    default:
        return SectorKind::NoSync;
    }
}

std::uint8_t Bcd(unsigned value) {
    return std::uint8_t((value / 10) << 4 | (value % 10));
}

// --- image access -------------------------------------------------------------------------

struct BlockTally {
    std::array<std::uint64_t, 4> kinds{}; // by SectorKind
    std::uint64_t noEdc = 0;
    std::vector<std::uint64_t> damaged;
};

void Check_Block(const std::uint8_t* bytes, std::uint64_t firstSector, std::size_t count,
                 BlockTally& tally) {
    for (std::size_t i = 0; i < count; ++i) {
        const SectorCheck c = Check_Sector(ConstSectorBytes(bytes + i * kSectorSize, kSectorSize));
        ++tally.kinds[static_cast<std::size_t>(c.kind)];
        tally.noEdc += c.noEdc;
        if (c.checked && !c.valid)
            tally.damaged.push_back(firstSector + i);
    }
}

} // namespace

SectorLayout Sector_Layout(SectorKind kind) {
    return Rules(kind).layout;
}

std::uint32_t Edc(std::span<const std::uint8_t> data) {
    return Compute_Edc(data.data(), data.size());
}

SectorCheck Check_Sector(ConstSectorBytes sector) {
    const std::uint8_t* s = sector.data();
    SectorCheck check;
    check.kind = Kind_Of(s);
    const KindRules& rules = Rules(check.kind);
    if (check.kind == SectorKind::NoSync)
        return check;
    const std::uint32_t stored = Load_Le32(s + rules.edcPos);
    if (rules.zeroEdcIsNone && stored == 0) {
        check.noEdc = true;
        return check;
    }
    check.checked = true;
    check.valid = Compute_Edc(s + rules.edcBegin, rules.edcPos - rules.edcBegin) == stored;
    if (check.valid && rules.ecc) {
        std::uint8_t p[kEccPBytes];
        std::uint8_t q[kEccQBytes];
        Compute_Ecc(s, rules.zeroHeader, p, q);
        check.valid = std::memcmp(p, s + kPOffset, kEccPBytes) == 0 &&
                      std::memcmp(q, s + kQOffset, kEccQBytes) == 0;
    }
    return check;
}

void Recompute_Check_Bytes(SectorBytes sector) {
    std::uint8_t* s = sector.data();
    const SectorKind kind = Kind_Of(s);
    if (kind == SectorKind::NoSync)
        return;
    const KindRules& rules = Rules(kind);
    Store_Le32(s + rules.edcPos, Compute_Edc(s + rules.edcBegin, rules.edcPos - rules.edcBegin));
    if (rules.ecc)
        Compute_Ecc(s, rules.zeroHeader, s + kPOffset, s + kQOffset);
}

void Format_Mode2_Form1(SectorBytes sector, std::uint64_t sectorNumber) {
    constexpr unsigned kFramesPerSecond = 75;
    constexpr unsigned kSecondsPerMinute = 60;
    constexpr unsigned kMinutesWrap = 100; // two BCD digits
    std::uint8_t* s = sector.data();
    std::memcpy(s, kSync.data(), kSync.size());
    const std::uint64_t frames = sectorNumber + kLeadInFrames;
    s[kHeaderOffset] =
        Bcd(unsigned(frames / (kFramesPerSecond * kSecondsPerMinute) % kMinutesWrap));
    s[kHeaderOffset + 1] = Bcd(unsigned(frames / kFramesPerSecond % kSecondsPerMinute));
    s[kHeaderOffset + 2] = Bcd(unsigned(frames % kFramesPerSecond));
    s[kModeOffset] = 2;
    constexpr std::array<std::uint8_t, kSubheaderBytes> kSubheader{0, 0, kSubmodeData, 0,
                                                                   0, 0, kSubmodeData, 0};
    std::memcpy(s + kSubheaderOffset, kSubheader.data(), kSubheader.size());
}

VerifyReport Verify_Image(const Image& image, unsigned threads, const Progress& progress,
                          const CancelFlag* cancel) {
    VerifyReport report;
    if (!image.isOpen()) {
        report.status = Status::Fail("Nessuna immagine aperta");
        return report;
    }
    const std::int64_t size = image.size();
    if (size < 0) {
        report.status = Status::Fail("Impossibile conoscere la dimensione dell'immagine");
        return report;
    }
    report.sectors = std::uint64_t(size) / kSectorSize;
    report.trailingBytes = std::uint64_t(size) % kSectorSize;
    const std::uint64_t totalBytes = report.sectors * kSectorSize;
    const std::uint64_t blocks = (report.sectors + kVerifyBlockSectors - 1) / kVerifyBlockSectors;
    unsigned workers = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
    workers = unsigned(std::min<std::uint64_t>(workers, std::max<std::uint64_t>(blocks, 1)));

    image.Expect_Sequential_Reads();

    std::vector<BlockTally> tallies(blocks);
    std::atomic<std::uint64_t> nextBlock{0};
    std::atomic<std::uint64_t> doneBytes{0};
    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    std::uint64_t errorBlock = std::numeric_limits<std::uint64_t>::max();
    Status error;

    auto work = [&](bool reports) {
        AlignedBuffer buffer;
        try {
            buffer = AlignedBuffer(kVerifyBlockSectors * kSectorSize);
        } catch (const std::bad_alloc&) {
            return; // the other workers, or the calling thread, take the blocks
        }
        while (!stop.load(std::memory_order_relaxed)) {
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                stop = true;
                break;
            }
            const std::uint64_t b = nextBlock.fetch_add(1);
            if (b >= blocks)
                break;
            const std::uint64_t firstSector = b * kVerifyBlockSectors;
            const std::size_t count = std::size_t(
                std::min<std::uint64_t>(kVerifyBlockSectors, report.sectors - firstSector));
            if (Status read =
                    image.Read_Block(firstSector * kSectorSize, buffer.data(), count * kSectorSize);
                !read) {
                std::lock_guard lock(errorMutex);
                if (b < errorBlock) {
                    errorBlock = b;
                    error = read;
                }
                stop = true;
                break;
            }
            // Counted apart: the tallies of blocks that other threads check share cache lines.
            BlockTally tally;
            Check_Block(buffer.data(), firstSector, count, tally);
            tallies[b] = std::move(tally);
            const std::uint64_t done =
                doneBytes.fetch_add(count * kSectorSize) + count * kSectorSize;
            if (reports && progress)
                progress(done, totalBytes);
        }
    };

    std::vector<std::thread> pool;
    for (unsigned i = 1; i < workers; ++i) {
        try {
            pool.emplace_back(work, false);
        } catch (const std::system_error&) {
            break; // fewer threads, same result
        }
    }
    work(true);
    for (std::thread& t : pool)
        t.join();

    if (errorBlock == std::numeric_limits<std::uint64_t>::max() && nextBlock.load() < blocks) {
        report.cancelled = cancel && cancel->load();
        error = Status::Fail(report.cancelled ? "Verifica interrotta"
                                              : "Memoria insufficiente per verificare l'immagine");
    }
    if (!error) {
        report.status = error;
        return report;
    }
    for (const BlockTally& t : tallies) {
        report.mode1 += t.kinds[std::size_t(SectorKind::Mode1)];
        report.form1 += t.kinds[std::size_t(SectorKind::Mode2Form1)];
        report.form2 += t.kinds[std::size_t(SectorKind::Mode2Form2)];
        report.noSync += t.kinds[std::size_t(SectorKind::NoSync)];
        report.noEdc += t.noEdc;
        report.damaged.insert(report.damaged.end(), t.damaged.begin(), t.damaged.end());
    }
    if (progress)
        progress(totalBytes, totalBytes);
    return report;
}

RepairReport Repair_Image(Image& image, bool dryRun, const Progress& progress,
                          const SaveOptions& options, const CancelFlag* cancel) {
    RepairReport report;
    const VerifyReport verified = Verify_Image(image, 0, progress, cancel);
    if (!verified.status) {
        report.cancelled = verified.cancelled;
        report.status = verified.status;
        return report;
    }
    if (dryRun) {
        report.repaired = verified.damaged;
        return report;
    }
    if (cancel && cancel->load()) {
        report.cancelled = true;
        report.status = Status::Fail("Riparazione interrotta: nulla è stato scritto");
        return report;
    }
    return Repair_Sectors(image, verified.damaged, false, options);
}

} // namespace vt
