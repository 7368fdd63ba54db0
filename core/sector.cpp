#include "sector.h"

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

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vt {

namespace {

constexpr std::array<std::uint8_t, 12> kSync{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kHeaderOffset = 12; // minute, second, frame (BCD), mode
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kModeOffset = 15;
constexpr std::size_t kSubheaderOffset = 16; // file, channel, submode, coding; twice
constexpr std::size_t kSubheaderBytes = 8;
constexpr std::size_t kSubmodeOffset = 18;
constexpr std::uint8_t kSubmodeForm2 = 0x20;
constexpr std::uint8_t kSubmodeData = 0x08;

// Reed-Solomon product code: the 2064 bytes from the header on, as 1032 words in 24 rows of 43,
// carry P parity on each column (86 byte codewords of 24 + 2) and Q parity on each diagonal of
// the 26 rows that P completes (52 byte codewords of 43 + 2).
constexpr std::size_t kEccDataOffset = kHeaderOffset;
constexpr std::size_t kEccDataBytes = 2064;
constexpr std::size_t kPOffset = 2076;
constexpr std::size_t kPLanes = 86; // byte codewords, one per column and byte of the word
constexpr std::size_t kPRows = 24;  // data symbols per P codeword
constexpr std::size_t kPBytes = 2 * kPLanes;
constexpr std::size_t kQOffset = 2248;
constexpr std::size_t kQLanes = 52; // byte codewords, one per diagonal and byte of the word
constexpr std::size_t kQSteps = 43; // data symbols per Q codeword
constexpr std::size_t kQBytes = 2 * kQLanes;
constexpr std::size_t kQRows = kPRows + 2;               // data rows plus the two P rows
constexpr std::size_t kPqArea = kEccDataBytes + kPBytes; // bytes the Q codewords cover
// Lane counts rounded up to whole vector registers so that the loops carry no remainder.
constexpr std::size_t kPLanesPadded = 96;
constexpr std::size_t kQLanesPadded = 64;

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

// --- EDC ----------------------------------------------------------------------------------

constexpr std::uint32_t kEdcPolyReflected = 0xD8018001; // 0x8001801B, bits reversed
constexpr std::size_t kEdcSlices = 16;                  // bytes consumed per step

using EdcTables = std::array<std::array<std::uint32_t, 256>, kEdcSlices>;

constexpr EdcTables Make_Edc_Tables() {
    EdcTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? kEdcPolyReflected : 0);
        t[0][i] = crc;
    }
    for (std::size_t k = 1; k < kEdcSlices; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr EdcTables kEdcTables = Make_Edc_Tables();

// Byte-wise with tables, going on from `crc`.
std::uint32_t Edc_Table(const std::uint8_t* p, std::size_t n, std::uint32_t crc) {
    const auto& t = kEdcTables;
    for (; n >= kEdcSlices; n -= kEdcSlices, p += kEdcSlices) {
        const std::uint32_t a = Load_Le32(p) ^ crc;
        const std::uint32_t b = Load_Le32(p + 4);
        const std::uint32_t c = Load_Le32(p + 8);
        const std::uint32_t d = Load_Le32(p + 12);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    for (; n > 0; --n, ++p)
        crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
    return crc;
}

#if defined(__x86_64__) || defined(__i386__)
#define VT_EDC_CLMUL 1

// Carry-less multiplication folds 16 bytes at a time, four lanes side by side. In the reflected
// order a 128-bit lane holds a polynomial with its first bit as the highest power, and the product
// of two 64-bit halves comes out one power up; so folding a lane F bits forward multiplies its
// high half by x^(F+63) mod P and its low half by x^(F-1) mod P. What is left is congruent to the
// message modulo P, so its table EDC is the message's.
constexpr std::uint32_t kEdcPoly = 0x8001801B;
constexpr std::size_t kFoldBytes = 16;
constexpr std::size_t kFoldLanes = 4;

constexpr std::uint32_t X_Pow_Mod(unsigned power) {
    std::uint32_t v = 1;
    for (unsigned i = 0; i < power; ++i)
        v = (v << 1) ^ ((v & 0x80000000u) ? kEdcPoly : 0);
    return v;
}

constexpr std::uint32_t Reverse_32(std::uint32_t v) {
    std::uint32_t r = 0;
    for (int i = 0; i < 32; ++i, v >>= 1)
        r = (r << 1) | (v & 1);
    return r;
}

// x^power mod P as the upper half of a reflected 64-bit operand.
constexpr long long Fold_Constant(unsigned power) {
    return static_cast<long long>(std::uint64_t(Reverse_32(X_Pow_Mod(power))) << 32);
}

__attribute__((target("pclmul"))) inline __m128i Fold(__m128i lane, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
        next);
}

inline __m128i Load_128(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// n at least kFoldLanes * kFoldBytes.
__attribute__((target("pclmul"))) std::uint32_t Edc_Clmul(const std::uint8_t* p, std::size_t n) {
    constexpr unsigned kFour = 8 * kFoldBytes * kFoldLanes; // bits between a lane's blocks
    constexpr unsigned kOne = 8 * kFoldBytes;
    const __m128i four = _mm_set_epi64x(Fold_Constant(kFour - 1), Fold_Constant(kFour + 63));
    const __m128i one = _mm_set_epi64x(Fold_Constant(kOne - 1), Fold_Constant(kOne + 63));
    __m128i a = Load_128(p), b = Load_128(p + 16), c = Load_128(p + 32), d = Load_128(p + 48);
    p += kFoldLanes * kFoldBytes;
    n -= kFoldLanes * kFoldBytes;
    for (; n >= kFoldLanes * kFoldBytes;
         n -= kFoldLanes * kFoldBytes, p += kFoldLanes * kFoldBytes) {
        a = Fold(a, four, Load_128(p));
        b = Fold(b, four, Load_128(p + 16));
        c = Fold(c, four, Load_128(p + 32));
        d = Fold(d, four, Load_128(p + 48));
    }
    __m128i x = Fold(Fold(Fold(a, one, b), one, c), one, d);
    for (; n >= kFoldBytes; n -= kFoldBytes, p += kFoldBytes)
        x = Fold(x, one, Load_128(p));
    alignas(16) std::uint8_t folded[kFoldBytes];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), x);
    return Edc_Table(p, n, Edc_Table(folded, kFoldBytes, 0));
}
#endif

std::uint32_t Edc_Of(const std::uint8_t* p, std::size_t n) {
#ifdef VT_EDC_CLMUL
    static const bool clmul = __builtin_cpu_supports("pclmul");
    if (clmul && n >= kFoldLanes * kFoldBytes)
        return Edc_Clmul(p, n);
#endif
    return Edc_Table(p, n, 0);
}

// --- ECC ----------------------------------------------------------------------------------

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1; alpha = 2.
constexpr std::uint8_t kFieldReduce = 0x1D;

constexpr std::uint8_t Mul_Alpha(std::uint8_t x) {
    return std::uint8_t(std::uint8_t(x << 1) ^ ((x & 0x80) ? kFieldReduce : 0));
}

// 1 / (1 + alpha): turns the two running sums of a codeword into its first parity symbol.
constexpr std::uint8_t Mul_Bitwise(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1, a = Mul_Alpha(a))
        if (b & 1)
            product ^= a;
    return product;
}

constexpr std::uint8_t Inverse_Of_One_Plus_Alpha() {
    for (int c = 1; c < 256; ++c)
        if (Mul_Bitwise(std::uint8_t(c), std::uint8_t(1 ^ 2)) == 1)
            return std::uint8_t(c);
    return 0;
}

constexpr std::uint8_t kInvOnePlusAlpha = Inverse_Of_One_Plus_Alpha();

// Multiplication by the constant, spelled out bit by bit so that a loop of it vectorises.
template <std::size_t... Bits>
inline std::uint8_t Mul_Inv_One_Plus_Alpha(std::uint8_t x, std::index_sequence<Bits...>) {
    std::uint8_t product = 0;
    ((product = std::uint8_t(product ^ (((kInvOnePlusAlpha >> Bits) & 1) ? x : 0)),
      x = Mul_Alpha(x)),
     ...);
    return product;
}

inline std::uint8_t Mul_Inv_One_Plus_Alpha(std::uint8_t x) {
    return Mul_Inv_One_Plus_Alpha(x, std::make_index_sequence<8>{});
}

// Byte offset in the P/Q area of the word that Q codeword w takes at step m, at [m][w]: the
// diagonals run through row (w + m) mod 26, column m.
constexpr std::array<std::uint16_t, kQSteps * kQRows> Make_Q_Gather() {
    std::array<std::uint16_t, kQSteps * kQRows> t{};
    for (std::size_t m = 0; m < kQSteps; ++m)
        for (std::size_t w = 0; w < kQRows; ++w)
            t[m * kQRows + w] = std::uint16_t(2 * (kQSteps * ((w + m) % kQRows) + m));
    return t;
}

constexpr auto kQGather = Make_Q_Gather();

// Two parity symbols of each lane's codeword from sum = sum of symbols and
// weighted = sum of symbol_i * alpha^(n - i): they make both syndromes zero.
template <std::size_t Lanes, std::size_t Padded>
inline void Finish_Parity(const std::uint8_t* weighted, const std::uint8_t* sum,
                          std::uint8_t* out) {
    alignas(64) std::uint8_t first[Padded];
    alignas(64) std::uint8_t second[Padded];
    for (std::size_t j = 0; j < Padded; ++j) {
        first[j] = Mul_Inv_One_Plus_Alpha(std::uint8_t(Mul_Alpha(weighted[j]) ^ sum[j]));
        second[j] = std::uint8_t(first[j] ^ sum[j]);
    }
    std::memcpy(out, first, Lanes);
    std::memcpy(out + Lanes, second, Lanes);
}

// P and Q parity of `sector` into p (172 bytes) and q (104 bytes); p and q may point into it.
// Verify spends most of its time here: a copy for wider vectors is picked at start-up where the
// processor has them.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default"))) void
Compute_Ecc(const std::uint8_t* sector, bool zeroHeader, std::uint8_t* p, std::uint8_t* q) {
    alignas(64) std::uint8_t area[kPqArea + kPLanesPadded];
    std::memcpy(area, sector + kEccDataOffset, kEccDataBytes);
    std::memset(area + kEccDataBytes, 0, sizeof area - kEccDataBytes);
    if (zeroHeader)
        std::memset(area, 0, kHeaderBytes);

    // Horner over the rows, all 86 column codewords side by side.
    alignas(64) std::uint8_t weighted[kPLanesPadded] = {};
    alignas(64) std::uint8_t sum[kPLanesPadded] = {};
    for (std::size_t r = 0; r < kPRows; ++r) {
        const std::uint8_t* row = area + r * kPLanes;
        for (std::size_t j = 0; j < kPLanesPadded; ++j) {
            sum[j] ^= row[j];
            weighted[j] = Mul_Alpha(std::uint8_t(weighted[j] ^ row[j]));
        }
    }
    Finish_Parity<kPLanes, kPLanesPadded>(weighted, sum, area + kEccDataBytes);
    std::memcpy(p, area + kEccDataBytes, kPBytes);

    // The diagonals gathered into rows, then Horner over the steps like P.
    alignas(64) std::uint8_t steps[kQSteps][kQLanesPadded];
    // Unrolled whole, every offset is a constant: a load and a store for each word.
#pragma GCC unroll 43
    for (std::size_t m = 0; m < kQSteps; ++m) {
        const std::uint16_t* from = &kQGather[m * kQRows];
#pragma GCC unroll 26
        for (std::size_t w = 0; w < kQRows; ++w)
            std::memcpy(&steps[m][2 * w], area + from[w], 2);
        std::memset(&steps[m][kQLanes], 0, kQLanesPadded - kQLanes);
    }
    alignas(64) std::uint8_t qWeighted[kQLanesPadded] = {};
    alignas(64) std::uint8_t qSum[kQLanesPadded] = {};
    for (std::size_t m = 0; m < kQSteps; ++m) {
        const std::uint8_t* step = steps[m];
        for (std::size_t j = 0; j < kQLanesPadded; ++j) {
            qSum[j] ^= step[j];
            qWeighted[j] = Mul_Alpha(std::uint8_t(qWeighted[j] ^ step[j]));
        }
    }
    Finish_Parity<kQLanes, kQLanesPadded>(qWeighted, qSum, q);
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
    return Edc_Of(data.data(), data.size());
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
    check.valid = Edc_Of(s + rules.edcBegin, rules.edcPos - rules.edcBegin) == stored;
    if (check.valid && rules.ecc) {
        std::uint8_t p[kPBytes];
        std::uint8_t q[kQBytes];
        Compute_Ecc(s, rules.zeroHeader, p, q);
        check.valid = std::memcmp(p, s + kPOffset, kPBytes) == 0 &&
                      std::memcmp(q, s + kQOffset, kQBytes) == 0;
    }
    return check;
}

void Recompute_Check_Bytes(SectorBytes sector) {
    std::uint8_t* s = sector.data();
    const SectorKind kind = Kind_Of(s);
    if (kind == SectorKind::NoSync)
        return;
    const KindRules& rules = Rules(kind);
    Store_Le32(s + rules.edcPos, Edc_Of(s + rules.edcBegin, rules.edcPos - rules.edcBegin));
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
