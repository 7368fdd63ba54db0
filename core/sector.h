#pragma once

#include "image.h"
#include "transaction.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vt {

inline constexpr std::size_t kSectorSize = 2352; // bytes of one raw sector
inline constexpr std::size_t kUserDataOffset =
    24; // user data of Mode 2 Form 1, bytes into the sector
inline constexpr std::size_t kUserDataSize = 2048; // bytes
inline constexpr int kLeadInFrames = 150;          // header address of sector 0 (00:02:00)

using SectorBytes = std::span<std::uint8_t, kSectorSize>;
using ConstSectorBytes = std::span<const std::uint8_t, kSectorSize>;

// NoSync: no sync pattern (audio, a 2048-byte image), or a mode byte other than 1 and 2.
enum class SectorKind { Mode1, Mode2Form1, Mode2Form2, NoSync };

struct SectorCheck {
    SectorKind kind = SectorKind::NoSync;
    bool checked = false; // false for NoSync, and for a Form 2 or Form 1 sector with no EDC
    bool noEdc = false;   // Form 1 with EDC zero, or Form 2 with EDC zero
    bool valid = true;    // EDC (and ECC where there is one) match; true when not checked
};

// Where a kind keeps its user data and check bytes, as offsets into the sector.
struct SectorLayout {
    std::size_t userBegin = 0;  // first user data byte
    std::size_t userEnd = 0;    // one past the last user data byte
    std::size_t checkBegin = 0; // first byte that Recompute_Check_Bytes may rewrite
};
// Layout of a data kind; NoSync has an empty one (userBegin == userEnd).
SectorLayout Sector_Layout(SectorKind kind);

SectorCheck Check_Sector(ConstSectorBytes sector);
// Recomputes EDC and ECC of a Mode 1 or Mode 2 Form 1 sector, or the EDC of a Form 2 sector.
// Does nothing for NoSync sectors. Writes unconditionally: deciding whether a sector may be
// rewritten (no-EDC sectors never are) is the caller's part.
void Recompute_Check_Bytes(SectorBytes sector);
// EDC (CRC-32 of the CD-ROM, polynomial 0x8001801B reflected) over a run.
std::uint32_t Edc(std::span<const std::uint8_t> data);
// Sync, BCD header (sector number + 150 frames), mode 2 and a data Form 1 subheader; the user
// data and check bytes are left as they are. Sector numbers past 99:59:74 wrap.
void Format_Mode2_Form1(SectorBytes sector, std::uint64_t sectorNumber);

struct VerifyReport {
    std::uint64_t sectors = 0;
    std::uint64_t mode1 = 0;
    std::uint64_t form1 = 0;
    std::uint64_t form2 = 0;
    std::uint64_t noSync = 0;
    std::uint64_t noEdc = 0;            // sectors counted above that carry no EDC
    std::uint64_t trailingBytes = 0;    // bytes after the last whole sector
    std::vector<std::uint64_t> damaged; // 0-based sector numbers, ascending
    bool cancelled = false;             // stopped on request: status not ok, no counts
    Status status;
};

// Called now and then with bytes done and bytes in all, always on the calling thread.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Sectors per read: 588 KiB, whole pages of the file, small enough to stay in a core's cache
// between the read and the check, and few page faults for each thread's buffer.
inline constexpr std::size_t kVerifyBlockSectors = 256;

// Set from any thread to stop a scan or repair between two blocks.
using CancelFlag = std::atomic<bool>;

// Scans every sector of the open image; threads 0 means all cores. Same result on any count.
// Memory: one block per thread. A read error, or `cancel` set, stops the scan with status not ok.
VerifyReport Verify_Image(const Image& image, unsigned threads = 0, const Progress& progress = {},
                          const CancelFlag* cancel = nullptr);

struct RepairReport {
    std::vector<std::uint64_t> repaired; // sectors fixed (or that a dry run would fix)
    bool cancelled = false;              // stopped on request before anything was written
    Status status;
};

// Recomputes the check bytes of every damaged sector and writes them as one save; a dry run
// writes nothing. A failure writes nothing and lists no sector. `cancel` is heeded until the
// save begins, never during it.
RepairReport Repair_Image(Image& image, bool dryRun, const Progress& progress = {},
                          const SaveOptions& options = {}, const CancelFlag* cancel = nullptr);

} // namespace vt
