#include "sectorpaths.h"

#include "byteorder.h"

#include <array>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vt {

namespace {

// Reed-Solomon product code: the 2064 bytes from the header on, as 1032 words in 24 rows of 43,
// carry P parity on each column (86 byte codewords of 24 + 2) and Q parity on each diagonal of
// the 26 rows that P completes (52 byte codewords of 43 + 2).
constexpr std::size_t kEccDataOffset = 12; // the header's first byte
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kEccDataBytes = 2064;
constexpr std::size_t kPLanes = 86; // byte codewords, one per column and byte of the word
constexpr std::size_t kPRows = 24;  // data symbols per P codeword
static_assert(kEccPBytes == 2 * kPLanes);
constexpr std::size_t kQLanes = 52; // byte codewords, one per diagonal and byte of the word
constexpr std::size_t kQSteps = 43; // data symbols per Q codeword
static_assert(kEccQBytes == 2 * kQLanes);
constexpr std::size_t kQRows = kPRows + 2;                  // data rows plus the two P rows
constexpr std::size_t kPqArea = kEccDataBytes + kEccPBytes; // bytes the Q codewords cover
// Lane counts rounded up to whole vector registers so that the loops carry no remainder.
constexpr std::size_t kPLanesPadded = 96;
constexpr std::size_t kQLanesPadded = 64;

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

// Short runs take the table: folding needs four lanes' worth.
__attribute__((target("pclmul"))) std::uint32_t Edc_Pclmul(const std::uint8_t* p, std::size_t n) {
    return n >= kFoldLanes * kFoldBytes ? Edc_Clmul(p, n) : Edc_Table(p, n, 0);
}
#endif

std::uint32_t Edc_Default(const std::uint8_t* p, std::size_t n) {
    return Edc_Table(p, n, 0);
}

// --- ECC ----------------------------------------------------------------------------------

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1; alpha = 2.
constexpr std::uint8_t kFieldReduce = 0x1D;

[[gnu::always_inline]] constexpr std::uint8_t Mul_Alpha(std::uint8_t x) {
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
[[gnu::always_inline]] inline std::uint8_t Mul_Inv_One_Plus_Alpha(std::uint8_t x,
                                                                  std::index_sequence<Bits...>) {
    std::uint8_t product = 0;
    ((product = std::uint8_t(product ^ (((kInvOnePlusAlpha >> Bits) & 1) ? x : 0)),
      x = Mul_Alpha(x)),
     ...);
    return product;
}

[[gnu::always_inline]] inline std::uint8_t Mul_Inv_One_Plus_Alpha(std::uint8_t x) {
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
[[gnu::always_inline]] inline void Finish_Parity(const std::uint8_t* weighted,
                                                 const std::uint8_t* sum, std::uint8_t* out) {
    alignas(64) std::uint8_t first[Padded];
    alignas(64) std::uint8_t second[Padded];
    for (std::size_t j = 0; j < Padded; ++j) {
        first[j] = Mul_Inv_One_Plus_Alpha(std::uint8_t(Mul_Alpha(weighted[j]) ^ sum[j]));
        second[j] = std::uint8_t(first[j] ^ sum[j]);
    }
    std::memcpy(out, first, Lanes);
    std::memcpy(out + Lanes, second, Lanes);
}

// Verify spends most of its time here: it is built once for each width of vectors below, always
// inlined whole so that each copy is vectorised for its own.
[[gnu::always_inline]] inline void Ecc_Body(const std::uint8_t* sector, bool zeroHeader,
                                            std::uint8_t* p, std::uint8_t* q) {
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
    std::memcpy(p, area + kEccDataBytes, kEccPBytes);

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

#if defined(__x86_64__) || defined(__i386__)
// The features named here are those each copy is built for and those its check asks for.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void
Ecc_Avx512(const std::uint8_t* sector, bool zeroHeader, std::uint8_t* p, std::uint8_t* q) {
    Ecc_Body(sector, zeroHeader, p, q);
}

__attribute__((target("avx2"))) void Ecc_Avx2(const std::uint8_t* sector, bool zeroHeader,
                                              std::uint8_t* p, std::uint8_t* q) {
    Ecc_Body(sector, zeroHeader, p, q);
}

bool Has_Avx512() {
    __builtin_cpu_init(); // may be asked before the constructors have run
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}

bool Has_Avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool Has_Pclmul() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul");
}
#endif

void Ecc_Default(const std::uint8_t* sector, bool zeroHeader, std::uint8_t* p, std::uint8_t* q) {
    Ecc_Body(sector, zeroHeader, p, q);
}

bool Anywhere() {
    return true;
}

constexpr EdcPath kEdcPaths[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"pclmul", Has_Pclmul, Edc_Pclmul},
#endif
    {"default", Anywhere, Edc_Default},
};

constexpr EccPath kEccPaths[] = {
#if defined(__x86_64__) || defined(__i386__)
    {"avx512", Has_Avx512, Ecc_Avx512},
    {"avx2", Has_Avx2, Ecc_Avx2},
#endif
    {"default", Anywhere, Ecc_Default},
};

template <typename Function, std::size_t N>
Function Fastest_Here(const CheckPath<Function> (&paths)[N]) {
    for (const CheckPath<Function>& path : paths)
        if (path.runsHere())
            return path.compute;
    return paths[N - 1].compute;
}

} // namespace

std::span<const EdcPath> Edc_Paths() {
    return kEdcPaths;
}

std::span<const EccPath> Ecc_Paths() {
    return kEccPaths;
}

std::uint32_t Compute_Edc(const std::uint8_t* p, std::size_t n) {
    static const EdcFunction edc = Fastest_Here(kEdcPaths);
    return edc(p, n);
}

void Compute_Ecc(const std::uint8_t* sector, bool zeroHeader, std::uint8_t* p, std::uint8_t* q) {
    static const EccFunction ecc = Fastest_Here(kEccPaths);
    ecc(sector, zeroHeader, p, q);
}

} // namespace vt
