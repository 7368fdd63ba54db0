// Every way of computing the check bytes that this processor runs, against the second
// formulation and against the one the codec picked: a machine that picks another still gets
// the bytes that were tested here.

#include "sector_check.h"

#include "sector.h"
#include "sectorpaths.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vt {

// Failures name the way, not its bytes.
template <typename Function> void PrintTo(const CheckPath<Function>& path, std::ostream* os) {
    *os << path.name;
}

namespace {

using Sector = std::array<std::uint8_t, kSectorSize>;
constexpr std::size_t kPOffset = 2076; // P parity, then Q parity
constexpr std::size_t kQOffset = kPOffset + kEccPBytes;
constexpr int kSectorsPerCase = 24;

std::vector<std::uint8_t> Random_Bytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(n);
    for (std::uint8_t& b : bytes)
        b = std::uint8_t(random());
    return bytes;
}

// A random sector of the kind with its check bytes as the codec writes them.
Sector Random_Sector(SectorKind kind, std::uint32_t seed) {
    const std::vector<std::uint8_t> bytes = Random_Bytes(kSectorSize, seed);
    Sector s;
    std::copy(bytes.begin(), bytes.end(), s.begin());
    const Sector random = s;
    Format_Mode2_Form1(s, seed % 300000);
    if (kind == SectorKind::Mode1) {
        s[15] = 1;
    } else {
        const std::uint8_t form2 = kind == SectorKind::Mode2Form2 ? 0x20 : 0;
        s[18] = s[22] = std::uint8_t(s[18] | form2);
    }
    if (kind == SectorKind::Mode2Form1)
        std::copy_n(random.begin() + 12, 3, s.begin() + 12); // any address: Form 1 ECC skips it
    Recompute_Check_Bytes(s);
    return s;
}

void Skip_Unless_Here(const auto& path) {
    if (!path.runsHere())
        GTEST_SKIP() << path.name << " does not run on this processor";
}

// --- EDC ----------------------------------------------------------------------------------

class EdcPaths : public ::testing::TestWithParam<EdcPath> {};

TEST_P(EdcPaths, GiveTheBitwiseCrcAtEveryLengthAndAlignment) {
    const EdcPath& path = GetParam();
    Skip_Unless_Here(path);
    const std::vector<std::uint8_t> bytes = Random_Bytes(kSectorSize + 64, 11);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) // below, at and past every fold's width
        lengths.push_back(n);
    for (std::size_t n : {255, 256, 257, 1000, 2048, 2056, 2064, 2332, 2351, 2352})
        lengths.push_back(n);
    for (std::size_t start : {0, 1, 3, 8, 15, 16, 33})
        for (std::size_t n : lengths) {
            const std::span<const std::uint8_t> run(bytes.data() + start, n);
            ASSERT_EQ(path.compute(run.data(), n), testing::Crc_Bitwise(run))
                << path.name << ": " << n << " bytes from " << start;
        }
}

TEST_P(EdcPaths, GiveTheStoredEdcOfEveryKind) {
    const EdcPath& path = GetParam();
    Skip_Unless_Here(path);
    struct Covered {
        SectorKind kind;
        std::size_t begin; // the EDC covers [begin, end) and is stored at end
        std::size_t end;
    };
    for (const Covered& c :
         {Covered{SectorKind::Mode1, 0, 2064}, Covered{SectorKind::Mode2Form1, 16, 2072},
          Covered{SectorKind::Mode2Form2, 16, 2348}})
        for (int i = 0; i < kSectorsPerCase; ++i) {
            const Sector s = Random_Sector(c.kind, std::uint32_t(100 * int(c.kind) + i));
            ASSERT_TRUE(testing::Independently_Valid(s));
            ASSERT_EQ(path.compute(s.data() + c.begin, c.end - c.begin),
                      testing::Stored_Le32(s.data() + c.end))
                << path.name << ", kind " << int(c.kind) << ", sector " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Built, EdcPaths, ::testing::ValuesIn(Edc_Paths()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- ECC ----------------------------------------------------------------------------------

struct EccCase {
    EccPath path;
    SectorKind kind; // the two kinds that carry P and Q
};

void PrintTo(const EccCase& c, std::ostream* os) {
    *os << c.path.name << ", kind " << int(c.kind);
}

class EccPaths : public ::testing::TestWithParam<EccCase> {};

TEST_P(EccPaths, GiveParityWithZeroSyndromesAndTheCodecsBytes) {
    const EccCase& c = GetParam();
    Skip_Unless_Here(c.path);
    const bool zeroHeader = c.kind == SectorKind::Mode2Form1;
    for (int i = 0; i < kSectorsPerCase; ++i) {
        const Sector codec = Random_Sector(c.kind, std::uint32_t(7000 + i));
        Sector s = codec;
        std::fill(s.begin() + kPOffset, s.end(), 0x5A); // none of the old parity may survive
        std::array<std::uint8_t, kEccPBytes> p{};
        std::array<std::uint8_t, kEccQBytes> q{};
        c.path.compute(s.data(), zeroHeader, p.data(), q.data());
        c.path.compute(s.data(), zeroHeader, s.data() + kPOffset, s.data() + kQOffset);
        EXPECT_TRUE(std::equal(p.begin(), p.end(), s.begin() + kPOffset)) << c.path.name << i;
        EXPECT_TRUE(std::equal(q.begin(), q.end(), s.begin() + kQOffset)) << c.path.name << i;
        EXPECT_TRUE(testing::Ecc_Syndromes_Zero(s.data(), zeroHeader)) << c.path.name << i;
        EXPECT_EQ(s, codec) << c.path.name << ", sector " << i;
    }
}

std::vector<EccCase> Ecc_Cases() {
    std::vector<EccCase> cases;
    for (const EccPath& path : Ecc_Paths())
        for (SectorKind kind : {SectorKind::Mode1, SectorKind::Mode2Form1})
            cases.push_back({path, kind});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Built, EccPaths, ::testing::ValuesIn(Ecc_Cases()), [](const auto& info) {
    return std::string(info.param.path.name) +
           (info.param.kind == SectorKind::Mode1 ? "_Mode1" : "_Mode2Form1");
});

TEST(SectorPaths, EachListEndsWithOneThatRunsAnywhere) {
    EXPECT_TRUE(Edc_Paths().back().runsHere());
    EXPECT_TRUE(Ecc_Paths().back().runsHere());
}

} // namespace
} // namespace vt
