#include "sector_check.h"

#include "image.h"
#include "sector.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace vt {
namespace {

using testing::Crc_Bitwise;
using testing::Independently_Valid;
using Sector = std::array<std::uint8_t, kSectorSize>;

// Non-zero, sector-specific content: all-zero data gives all-zero check bytes and proves nothing.
void Fill(Sector& s, std::size_t from, std::size_t to, std::uint32_t seed) {
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = from; i < to; ++i) {
        x = x * 1664525u + 1013904223u;
        s[i] = std::uint8_t(x >> 24);
    }
}

Sector Make_Sector(SectorKind kind, std::uint32_t seed, std::uint64_t number = 16) {
    Sector s{};
    Format_Mode2_Form1(s, number);
    if (kind == SectorKind::Mode1) {
        s[15] = 1;
        Fill(s, 16, 2064, seed); // the eight bytes after the EDC stay zero
    } else if (kind == SectorKind::Mode2Form2) {
        s[18] = s[22] = 0x20;
        Fill(s, 24, 2348, seed);
    } else {
        Fill(s, 24, 2072, seed);
    }
    Recompute_Check_Bytes(s);
    return s;
}

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

TEST(SectorCodec, PublishedForm2Vector) {
    Sector s{};
    Format_Mode2_Form1(s, 0);
    s[18] = s[22] = 0x20; // submode: Form 2, 2324 zero bytes of user data
    Recompute_Check_Bytes(s);
    EXPECT_EQ(Hex(std::span(s).subspan(2348, 4)), "3F13B0BE");
    EXPECT_EQ(Edc(std::span(s).subspan(16, 2332)), 0xBEB0133Fu);
}

TEST(SectorCodec, EdcMatchesBitwiseCrcAtEveryTailLength) {
    Sector s{};
    Fill(s, 0, kSectorSize, 7);
    for (std::size_t n : {0,  1,  3,  7,   8,   15,  16,  17,   31,   33,   63,   64,
                          65, 79, 80, 127, 128, 129, 200, 2056, 2063, 2064, 2332, 2352})
        EXPECT_EQ(Edc(std::span(s).first(n)), Crc_Bitwise(std::span(s).first(n))) << n << " bytes";
}

struct KnownAnswer {
    SectorKind kind;
    std::uint32_t seed;
    const char* edc;    // the four stored EDC bytes
    const char* pStart; // first and last bytes of P and Q, where there are any
    const char* qEnd;
};

class SectorKnownAnswer : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(SectorKnownAnswer, CheckBytesMatchPinnedValuesAndSecondFormulation) {
    const KnownAnswer& k = GetParam();
    const Sector s = Make_Sector(k.kind, k.seed);
    const SectorLayout layout = Sector_Layout(k.kind);
    EXPECT_EQ(Hex(std::span(s).subspan(layout.checkBegin, 4)), k.edc);
    if (k.kind != SectorKind::Mode2Form2) { // P and Q
        EXPECT_EQ(Hex(std::span(s).subspan(2076, 4)), k.pStart);
        EXPECT_EQ(Hex(std::span(s).subspan(2348, 4)), k.qEnd);
    }
    EXPECT_TRUE(Independently_Valid(s));
    const SectorCheck c = Check_Sector(s);
    EXPECT_EQ(c.kind, k.kind);
    EXPECT_TRUE(c.checked);
    EXPECT_TRUE(c.valid);
    EXPECT_FALSE(c.noEdc);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SectorKnownAnswer,
    ::testing::Values(KnownAnswer{SectorKind::Mode1, 1, "79BFF7D6", "8A322EBE", "0973719C"},
                      KnownAnswer{SectorKind::Mode1, 2, "1E1ED2B0", "B9AE5EC5", "4BE2D925"},
                      KnownAnswer{SectorKind::Mode2Form1, 1, "CE20761D", "1A989741", "48CF5EE7"},
                      KnownAnswer{SectorKind::Mode2Form1, 3, "81224601", "7FD81F51", "66E682D7"},
                      KnownAnswer{SectorKind::Mode2Form2, 1, "B88FE990", "", ""}));

TEST(SectorCodec, Form1EccLeavesHeaderOutMode1CoversIt) {
    Sector form1 = Make_Sector(SectorKind::Mode2Form1, 5);
    form1[12] ^= 0x11; // another address: Form 1 check bytes do not change
    EXPECT_TRUE(Check_Sector(form1).valid);
    EXPECT_TRUE(Independently_Valid(form1));

    Sector mode1 = Make_Sector(SectorKind::Mode1, 5);
    mode1[12] ^= 0x11;
    EXPECT_FALSE(Check_Sector(mode1).valid);
}

struct Damage {
    SectorKind kind;
    std::size_t offset;
    const char* where;
};

class SectorDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(SectorDamage, OneChangedByteMakesTheSectorInvalid) {
    const Damage& d = GetParam();
    Sector s = Make_Sector(d.kind, 9);
    s[d.offset] ^= 0x01;
    const SectorCheck c = Check_Sector(s);
    EXPECT_EQ(c.kind, d.kind) << d.where;
    EXPECT_TRUE(c.checked) << d.where;
    EXPECT_FALSE(c.valid) << d.where;
    EXPECT_FALSE(Independently_Valid(s)) << d.where;
    Recompute_Check_Bytes(s);
    EXPECT_TRUE(Check_Sector(s).valid) << d.where;
}

INSTANTIATE_TEST_SUITE_P(Places, SectorDamage,
                         ::testing::Values(Damage{SectorKind::Mode1, 16, "first user byte"},
                                           Damage{SectorKind::Mode1, 2063, "last user byte"},
                                           Damage{SectorKind::Mode1, 2066, "EDC"},
                                           Damage{SectorKind::Mode1, 2070, "zero bytes"},
                                           Damage{SectorKind::Mode1, 2351, "last Q byte"},
                                           Damage{SectorKind::Mode2Form1, 17, "subheader"},
                                           Damage{SectorKind::Mode2Form1, 1000, "user data"},
                                           Damage{SectorKind::Mode2Form1, 2071, "last user byte"},
                                           Damage{SectorKind::Mode2Form1, 2076, "first P byte"},
                                           Damage{SectorKind::Mode2Form1, 2247, "last P byte"},
                                           Damage{SectorKind::Mode2Form1, 2300, "Q byte"},
                                           Damage{SectorKind::Mode2Form2, 24, "first user byte"},
                                           Damage{SectorKind::Mode2Form2, 2347, "last user byte"},
                                           Damage{SectorKind::Mode2Form2, 2350, "EDC"}));

TEST(SectorCodec, ZeroEdcMeansNoEdcForBothForms) {
    for (SectorKind kind : {SectorKind::Mode2Form1, SectorKind::Mode2Form2}) {
        Sector s = Make_Sector(kind, 4);
        std::fill_n(s.begin() + std::ptrdiff_t(Sector_Layout(kind).checkBegin), 4, 0);
        const SectorCheck c = Check_Sector(s);
        EXPECT_EQ(c.kind, kind);
        EXPECT_TRUE(c.noEdc);
        EXPECT_FALSE(c.checked);
        EXPECT_TRUE(c.valid);
    }
    Sector mode1 = Make_Sector(SectorKind::Mode1, 4);
    std::fill_n(mode1.begin() + 2064, 4, 0);
    EXPECT_FALSE(Check_Sector(mode1).valid) << "Mode 1 always carries an EDC";
}

TEST(SectorCodec, WithoutSyncOrWithAnotherModeNothingIsChecked) {
    Sector audio{};
    Fill(audio, 0, kSectorSize, 3);
    Sector mode0 = Make_Sector(SectorKind::Mode2Form1, 3);
    mode0[15] = 0;
    Sector brokenSync = Make_Sector(SectorKind::Mode2Form1, 3);
    brokenSync[5] = 0;
    for (const Sector& s : {audio, mode0, brokenSync}) {
        const SectorCheck c = Check_Sector(s);
        EXPECT_EQ(c.kind, SectorKind::NoSync);
        EXPECT_FALSE(c.checked);
        Sector copy = s;
        Recompute_Check_Bytes(copy);
        EXPECT_EQ(copy, s);
    }
}

TEST(SectorCodec, HeaderCountsFromTwoSecondsInBcd) {
    Sector s{};
    Format_Mode2_Form1(s, 0);
    EXPECT_EQ(Hex(std::span(s).subspan(12, 12)), "000200020000080000000800");
    Format_Mode2_Form1(s, 4500 * 3 + 75 * 7 + 49 - 150); // 03:07:49
    EXPECT_EQ(Hex(std::span(s).subspan(12, 4)), "03074902");
}

// --- on image files -------------------------------------------------------------------------

class TempFile {
  public:
    TempFile() {
        static std::atomic<int> counter{0};
        path_ =
            (std::filesystem::temp_directory_path() /
             ("vt_sector_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".bin"))
                .string();
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

    void Write(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::uint8_t> Read() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    std::string path_;
};

void Put(std::vector<std::uint8_t>& image, std::size_t sector, const Sector& s) {
    std::copy(s.begin(), s.end(), image.begin() + std::ptrdiff_t(sector * kSectorSize));
}

// Sector kinds by number: mostly Form 1, with Mode 1, Form 2, no-EDC and audio sectors between.
std::vector<std::uint8_t> Mixed_Image(std::size_t sectors) {
    std::vector<std::uint8_t> image(sectors * kSectorSize);
    for (std::size_t i = 0; i < sectors; ++i) {
        const SectorKind kind = i % 7 == 3   ? SectorKind::Mode1
                                : i % 5 == 4 ? SectorKind::Mode2Form2
                                             : SectorKind::Mode2Form1;
        Sector s = Make_Sector(kind, std::uint32_t(i), i);
        if (i % 11 == 10)
            std::fill_n(s.begin() + std::ptrdiff_t(Sector_Layout(kind).checkBegin), 4, 0);
        if (i % 13 == 12)
            Fill(s, 0, kSectorSize, std::uint32_t(i)); // audio
        Put(image, i, s);
    }
    return image;
}

// One run, written as every save writes, without a journal beside the scratch file.
Status Write_Keeping_Sectors(Image& image, ImagePos position,
                             const std::vector<std::uint8_t>& run) {
    const ByteRun one{position, run};
    return Save_Runs(image, std::span(&one, 1), {}, {.journal = false});
}

Image Open(const TempFile& file) {
    Image image;
    EXPECT_TRUE(image.Open_Image(file.path(), OpenMode::MustExist).ok);
    return image;
}

TEST(VerifyImage, CountsKindsAndNamesExactlyTheChangedSector) {
    TempFile file;
    std::vector<std::uint8_t> bytes = Mixed_Image(40);
    bytes.resize(bytes.size() + 100); // trailing bytes are reported, not scanned
    bytes[17 * kSectorSize + 500] ^= 0x80;
    file.Write(bytes);
    Image image = Open(file);

    const VerifyReport r = Verify_Image(image, 1);
    ASSERT_TRUE(r.status.ok) << r.status.error;
    EXPECT_EQ(r.sectors, 40u);
    EXPECT_EQ(r.trailingBytes, 100u);
    EXPECT_EQ(r.mode1 + r.form1 + r.form2 + r.noSync, 40u);
    EXPECT_EQ(r.noSync, 3u); // 12, 25, 38
    EXPECT_EQ(r.mode1, 5u);  // 3, 10, 17, 24, 31 (38 is audio)
    EXPECT_EQ(r.noEdc, 2u);  // 21 and 32; Mode 1 sector 10 has no such thing: it is damaged
    EXPECT_EQ(r.damaged, (std::vector<std::uint64_t>{10, 17}));
}

TEST(VerifyImage, RepairDryRunWritesNothingThenRepairMendsOnlyCheckBytes) {
    TempFile file;
    std::vector<std::uint8_t> bytes = Mixed_Image(30);
    bytes[6 * kSectorSize + 30] ^= 0x40;   // Form 1 user data
    bytes[9 * kSectorSize + 2000] ^= 0x40; // Form 2 user data
    bytes[3 * kSectorSize + 2200] ^= 0x40; // Mode 1 P parity
    file.Write(bytes);
    Image image = Open(file);

    const RepairReport dry = Repair_Image(image, true);
    ASSERT_TRUE(dry.status.ok) << dry.status.error;
    const std::vector<std::uint64_t> expected{3, 6, 9, 10}; // 10: a Mode 1 sector with EDC zero
    EXPECT_EQ(dry.repaired, expected);
    EXPECT_EQ(file.Read(), bytes);

    const RepairReport real = Repair_Image(image, false);
    ASSERT_TRUE(real.status.ok) << real.status.error;
    EXPECT_EQ(real.repaired, expected);
    const VerifyReport after = Verify_Image(image);
    EXPECT_TRUE(after.damaged.empty());

    const std::vector<std::uint8_t> repaired = file.Read();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (repaired[i] == bytes[i])
            continue;
        const std::size_t sector = i / kSectorSize;
        const SectorKind kind =
            Check_Sector(ConstSectorBytes(&repaired[sector * kSectorSize], kSectorSize)).kind;
        ASSERT_NE(std::find(expected.begin(), expected.end(), sector), expected.end())
            << "byte " << i;
        EXPECT_GE(i % kSectorSize, Sector_Layout(kind).checkBegin) << "byte " << i;
    }
    for (std::uint64_t s : expected)
        EXPECT_TRUE(Independently_Valid(std::span(repaired).subspan(s * kSectorSize, kSectorSize)))
            << s;
}

TEST(VerifyImage, SameResultOnAnyThreadCount) {
    TempFile file;
    const std::size_t sectors = 3 * kVerifyBlockSectors + 77; // several blocks, the last one short
    std::vector<std::uint8_t> bytes(sectors * kSectorSize);
    for (std::size_t i = 0; i < sectors; ++i)
        Put(bytes, i,
            Make_Sector(i % 3 ? SectorKind::Mode2Form1 : SectorKind::Mode1, std::uint32_t(i), i));
    constexpr std::uint64_t kBlock = kVerifyBlockSectors;
    const std::vector<std::uint64_t> damaged{
        0, kBlock - 1, kBlock, kBlock + kBlock / 2, 3 * kBlock - 1, sectors - 1}; // at block edges
    for (std::uint64_t s : damaged)
        bytes[s * kSectorSize + 100] ^= 1;
    file.Write(bytes);
    Image image = Open(file);

    std::uint64_t lastDone = 0;
    const VerifyReport one = Verify_Image(image, 1, [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_GE(done, lastDone);
        EXPECT_EQ(total, sectors * kSectorSize);
        lastDone = done;
    });
    ASSERT_TRUE(one.status.ok) << one.status.error;
    EXPECT_EQ(lastDone, sectors * kSectorSize);
    EXPECT_EQ(one.damaged, damaged);
    for (unsigned threads : {2u, 5u, 0u}) {
        const VerifyReport many = Verify_Image(image, threads);
        EXPECT_EQ(many.damaged, one.damaged) << threads;
        EXPECT_EQ(many.form1, one.form1) << threads;
        EXPECT_EQ(many.mode1, one.mode1) << threads;
        EXPECT_EQ(many.noSync, one.noSync) << threads;
    }
}

TEST(VerifyImage, NoImageIsAnError) {
    Image closed;
    EXPECT_FALSE(Verify_Image(closed).status.ok);
    EXPECT_FALSE(Repair_Image(closed, false).status.ok);
}

// --- saves --------------------------------------------------------------------------------

struct SaveCase {
    const char* name;
    SectorKind kind;
    std::size_t offset; // in sector 1
    std::size_t length;
    bool recomputed; // the sector's check bytes follow the change
};

class WriteKeepingSectors : public ::testing::TestWithParam<SaveCase> {};

TEST_P(WriteKeepingSectors, ChangesOnlyTheNamedBytesAndTheTouchedSectorsCheckBytes) {
    const SaveCase& c = GetParam();
    TempFile file;
    std::vector<std::uint8_t> before(3 * kSectorSize);
    for (std::size_t i = 0; i < 3; ++i)
        Put(before, i,
            Make_Sector(i == 1 ? c.kind : SectorKind::Mode2Form1, std::uint32_t(i + 40), i));
    file.Write(before);
    Image image = Open(file);

    std::vector<std::uint8_t> run(c.length);
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = std::uint8_t(0xA5 ^ before[kSectorSize + c.offset + i] ^ i); // every byte changes
    const ImagePos pos = ImagePos(kSectorSize + c.offset + 1);
    ASSERT_TRUE(Write_Keeping_Sectors(image, pos, run).ok);

    const std::vector<std::uint8_t> after = file.Read();
    const std::size_t checkBegin = kSectorSize + Sector_Layout(c.kind).checkBegin;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool named = i >= kSectorSize + c.offset && i < kSectorSize + c.offset + c.length;
        const bool checkBytes = c.recomputed && i >= checkBegin && i < 2 * kSectorSize;
        if (named) {
            EXPECT_EQ(after[i], run[i - kSectorSize - c.offset]) << "byte " << i;
        } else if (!checkBytes) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(Check_Sector(ConstSectorBytes(&after[kSectorSize], kSectorSize)).valid, c.recomputed);
    if (c.recomputed) {
        EXPECT_TRUE(Independently_Valid(std::span(after).subspan(kSectorSize, kSectorSize)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteKeepingSectors,
    ::testing::Values(SaveCase{"Form1Kit", SectorKind::Mode2Form1, 24 + 2 + 64 * 5, 30, true},
                      SaveCase{"Form1LastUserBytes", SectorKind::Mode2Form1, 2068, 4, true},
                      SaveCase{"Mode1", SectorKind::Mode1, 16, 30, true},
                      SaveCase{"Form2", SectorKind::Mode2Form2, 2340, 8, true},
                      SaveCase{"IntoTheCheckBytes", SectorKind::Mode2Form1, 2070, 4, false},
                      SaveCase{"IntoTheSubheader", SectorKind::Mode2Form1, 20, 6, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteKeepingSectors, LeavesNoEdcAndDamagedSectorsAsTheyWere) {
    for (const bool noEdc : {true, false}) {
        TempFile file;
        std::vector<std::uint8_t> before(2 * kSectorSize);
        Put(before, 0, Make_Sector(SectorKind::Mode2Form1, 1, 0));
        Sector second = Make_Sector(SectorKind::Mode2Form1, 2, 1);
        if (noEdc)
            std::fill_n(second.begin() + 2072, 4, 0);
        else
            second[900] ^= 1; // already damaged: not ours to mend
        Put(before, 1, second);
        file.Write(before);
        Image image = Open(file);

        const std::vector<std::uint8_t> run{1, 2, 3};
        ASSERT_TRUE(Write_Keeping_Sectors(image, ImagePos(kSectorSize + 100 + 1), run).ok);
        std::vector<std::uint8_t> expected = before;
        std::copy(run.begin(), run.end(), expected.begin() + std::ptrdiff_t(kSectorSize + 100));
        EXPECT_EQ(file.Read(), expected) << (noEdc ? "no EDC" : "damaged");
    }
}

TEST(WriteKeepingSectors, FilesWithoutSectorsChangeOnlyInTheNamedBytes) {
    const std::vector<std::uint8_t> run{0xFF, 0x7F, 0x21, 0x04};
    // A zero-filled file of whole sectors, a 2048-byte image, and a size that is no multiple.
    for (std::size_t size : {4 * kSectorSize, std::size_t(5 * 2048), 4 * kSectorSize + 1}) {
        TempFile file;
        const std::vector<std::uint8_t> before(size, 0);
        file.Write(before);
        Image image = Open(file);
        ASSERT_TRUE(Write_Keeping_Sectors(image, ImagePos(2 * kSectorSize + 500), run).ok);
        std::vector<std::uint8_t> expected = before;
        std::copy(run.begin(), run.end(), expected.begin() + std::ptrdiff_t(2 * kSectorSize + 499));
        EXPECT_EQ(file.Read(), expected) << size;
    }
}

TEST(WriteKeepingSectors, ARunAcrossTwoSectorsLeavesBothToTheCaller) {
    TempFile file;
    std::vector<std::uint8_t> before(2 * kSectorSize);
    Put(before, 0, Make_Sector(SectorKind::Mode2Form1, 1, 0));
    Put(before, 1, Make_Sector(SectorKind::Mode2Form1, 2, 1));
    file.Write(before);
    Image image = Open(file);
    const std::vector<std::uint8_t> run(10, 0x55);
    ASSERT_TRUE(Write_Keeping_Sectors(image, ImagePos(kSectorSize - 5 + 1), run).ok);
    std::vector<std::uint8_t> expected = before;
    std::copy(run.begin(), run.end(), expected.begin() + std::ptrdiff_t(kSectorSize - 5));
    EXPECT_EQ(file.Read(), expected);
}

TEST(WriteKeepingSectors, NoImageIsAnError) {
    Image closed;
    const std::vector<std::uint8_t> run{1};
    EXPECT_FALSE(Write_Keeping_Sectors(closed, 1, run).ok);
}

} // namespace
} // namespace vt
