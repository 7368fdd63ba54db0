// CRC-32, MD5 and SHA-1 against published vectors, and the pass of reads over a file (ranges,
// block edges, an overlay) against the same hashes of the bytes in memory.

#include "testfiles.h"

#include "hashes.h"
#include "image.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vt::test {
namespace {

struct Vector {
    std::string text;
    Hashes hashes;
};

class HashVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(HashVectors, MatchThePublishedValues) {
    const std::string& text = GetParam().text;
    const Bytes bytes(text.begin(), text.end());
    EXPECT_EQ(Hash_Bytes(bytes), GetParam().hashes);

    TempDir dir;
    Write_File(dir.file("v.bin"), text);
    const auto file = Hash_File(dir.file("v.bin"));
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(*file, GetParam().hashes);
}

INSTANTIATE_TEST_SUITE_P(Known, HashVectors,
                         ::testing::Values(Vector{"",
                                                  {"00000000", "d41d8cd98f00b204e9800998ecf8427e",
                                                   "da39a3ee5e6b4b0d3255bfef95601890afd80709"}},
                                           Vector{"abc",
                                                  {"352441c2", "900150983cd24fb0d6963f7d28e17f72",
                                                   "a9993e364706816aba3e25717850c26c9cd0d89d"}},
                                           Vector{"123456789",
                                                  {"cbf43926", "25f9e794323b453885f5181f1b624d0b",
                                                   "f7c3bc1d808e04732adf679965ccc34ca7ae3441"}},
                                           Vector{"The quick brown fox jumps over the lazy dog",
                                                  {"414fa339", "9e107d9d372bb6826bd81d3542a419d6",
                                                   "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"}}));

class HashFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Past two blocks, and not a whole number of them.
        bytes.resize(2 * kHashBlockBytes + 12345);
        std::uint32_t x = 2463534242u;
        for (std::uint8_t& b : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = std::uint8_t(x);
        }
        Write_File(path, bytes);
        ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly));
    }
    Hashes Of(std::uint64_t offset, std::uint64_t length, const Bytes& from) const {
        return Hash_Bytes(std::span(from).subspan(offset, length));
    }

    TempDir dir;
    std::string path = dir.file("big.bin");
    Bytes bytes;
    Image image;
};

TEST_F(HashFile, RangesInOnePassEqualTheirBytes) {
    const std::vector<HashRange> ranges{
        {0, bytes.size()},                            // the whole file
        {kHashBlockBytes - 7, kHashBlockBytes + 100}, // across both block edges
        {2 * kHashBlockBytes + 5, bytes.size() - 2 * kHashBlockBytes - 5}, // the tail alone
        {100, 0},                                                          // empty
        {0, 1}}; // one byte, after one further on
    const auto hashed = Hash_Ranges(image, ranges);
    ASSERT_TRUE(hashed.ok()) << hashed.error();
    ASSERT_EQ(hashed->size(), ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i)
        EXPECT_EQ((*hashed)[i], Of(ranges[i].offset, ranges[i].length, bytes)) << "range " << i;
}

TEST_F(HashFile, OverlayIsHashedInPlaceAndNothingIsWritten) {
    // Runs at the start, across a block edge, at the end and past it.
    const std::map<std::uint64_t, Bytes> runs{{0, Bytes(3, 0xAA)},
                                              {kHashBlockBytes - 2, Bytes(5, 0xBB)},
                                              {bytes.size() - 1, Bytes(4, 0xCC)}};
    Bytes expected = bytes;
    for (const auto& [offset, run] : runs)
        for (std::size_t i = 0; i < run.size() && offset + i < expected.size(); ++i)
            expected[offset + i] = run[i];
    const ByteOverlay overlay = [&](std::uint64_t at, std::uint8_t* block, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            block[i] = expected[at + i];
        return Status::Ok();
    };
    const auto hashed = Hash_Image(image, &overlay);
    ASSERT_TRUE(hashed.ok()) << hashed.error();
    EXPECT_EQ(*hashed, Of(0, expected.size(), expected));
    EXPECT_NE(*hashed, Of(0, bytes.size(), bytes));
    EXPECT_EQ(Read_File(path), bytes);
}

TEST_F(HashFile, RangePastTheEndAndCancelAreFailures) {
    const HashRange past{bytes.size() - 10, 11};
    const auto refused = Hash_Ranges(image, std::span(&past, 1));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("oltre la fine"), std::string::npos) << refused.error();

    const CancelFlag cancel{true};
    const auto cancelled = Hash_Image(image, nullptr, &cancel);
    ASSERT_FALSE(cancelled.ok());
    EXPECT_NE(cancelled.error().find("interrotto"), std::string::npos);

    EXPECT_FALSE(Hash_File(dir.file("missing.bin")).ok());
}

} // namespace
} // namespace vt::test
