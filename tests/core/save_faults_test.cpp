// Saves under failing I/O, odd image sizes and large images: what is on disk afterwards.

#include "testfiles.h"

#include "classes.h"
#include "faults.h"
#include "fileio.h"
#include "palette.h"
#include "sample.h"
#include "sector.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt {
namespace {

using test::Read_File;
using test::TempDir;

class SaveFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Make_Sample_Image(path_));
        before_ = Read_File(path_);
        ASSERT_TRUE(image_.Open_Image(path_, OpenMode::MustExist).ok);
        Io_Faults() = {};
    }
    void TearDown() override { Io_Faults() = {}; }

    std::vector<std::uint64_t> Damaged() const { return Verify_Image(image_).damaged; }

    TempDir dir_;
    std::string path_ = dir_.file("image.bin");
    Bytes before_;
    Image image_;
};

TEST_F(SaveFaults, ClassSaveReadsAllItNeedsBeforeWritingAnything) {
    // Both entries lie in one sector: one read, then one write for both, so a failure of
    // either leaves no clashing half behind.
    // Without a journal the save is spooled to a scratch record first: its head, old and new
    // bytes, index and length are five writes, the image's the sixth.
    constexpr std::size_t kImageWrite = 6;
    for (const bool failRead : {true, false}) {
        Io_Faults() = {};
        (failRead ? Io_Faults().failRead : Io_Faults().failWrite) = failRead ? 1 : kImageWrite;
        const Status saved = Save_Classes(image_, 0, "FF7F", "0000", {.journal = false});
        EXPECT_FALSE(saved.ok);
        const char* said = failRead ? "nulla è stato scritto" : "l'immagine è rimasta com'era";
        EXPECT_NE(saved.error.find(said), std::string::npos) << saved.error;
        // The failed write, then the old bytes.
        EXPECT_EQ(Io_Faults().writes, failRead ? 0u : kImageWrite + 1);
        EXPECT_EQ(Read_File(path_), before_);
    }
    Io_Faults() = {};
    ASSERT_TRUE(Save_Classes(image_, 0, "FF7F", "0000", {.journal = false}));
    EXPECT_EQ(Io_Faults().reads, 1u);
    EXPECT_EQ(Io_Faults().writes, kImageWrite);
}

TEST_F(SaveFaults, RunsInTwoPlacesAreOneSaveThatFailsWhole) {
    const std::array<ByteRun, 2> runs{ByteRun{Kit_Pos(0, 1), Bytes(30, 0x11)},
                                      ByteRun{Kit_Pos(85, 2), Bytes(30, 0x22)}};
    ASSERT_NE((Kit_Pos(0, 1) - 1) / ImagePos(kSectorSize),
              (Kit_Pos(85, 2) - 1) / ImagePos(kSectorSize));
    ASSERT_TRUE(Save_Runs(image_, std::array<ByteRun, 1>{ByteRun{Kit_Pos(40, 1), Bytes(30, 0x33)}},
                          {})); // the journal is there from now on
    before_ = Read_File(path_);
    for (const bool journal : {true, false}) {
        Io_Faults() = {};
        Io_Faults().failRead = journal ? 2 : 1; // with a journal, its check reads first
        EXPECT_FALSE(Save_Runs(image_, runs, {}, {.journal = journal}).ok);
        EXPECT_EQ(Io_Faults().writes, 0u);
        EXPECT_EQ(Read_File(path_), before_);

        // The second stretch fails: the first goes back to what it was.
        Io_Faults() = {};
        // The record (head, two stretches' old and new, index, length) comes first, then the
        // first stretch.
        Io_Faults().failWrite = 9;
        const Status written = Save_Runs(image_, runs, {}, {.journal = journal});
        ASSERT_FALSE(written.ok);
        EXPECT_NE(written.error.find("l'immagine è rimasta com'era"), std::string::npos)
            << written.error;
        Io_Faults() = {};
        EXPECT_EQ(Read_File(path_), before_);
    }
}

TEST(SaveOnOddSizes, WholeSectorsStayValidWhateverTheFileEndsWith) {
    TempDir dir;
    const std::string full = dir.file("full.bin");
    ASSERT_TRUE(Make_Sample_Image(full));
    Bytes bytes = Read_File(full);
    const std::size_t sectors = bytes.size() / kSectorSize;
    for (const long extra : {-1L, 1L, -long(kSectorSize) + 1}) {
        Bytes odd = bytes;
        odd.resize(std::size_t(long(odd.size()) + extra), 'X');
        const std::string path = dir.file("odd.bin");
        test::Write_File(path, odd);
        Image image;
        ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
        ASSERT_TRUE(Save_Classes(image, 0, "0000", "FF7F"));
        const VerifyReport report = Verify_Image(image);
        EXPECT_EQ(report.sectors, extra < 0 ? sectors - 1 : sectors) << extra;
        EXPECT_EQ(report.damaged, std::vector<std::uint64_t>{}) << extra;
        const Bytes after = Read_File(path);
        EXPECT_EQ(after.size(), odd.size());
    }
}

TEST_F(SaveFaults, RepairCountsAShortReadAsNotRepaired) {
    Bytes damaged = before_;
    damaged[5 * kSectorSize + 100] ^= 1;
    test::Write_File(path_, damaged);
    Io_Faults().shortRead = 1; // Verify_Image reads by itself; the repair's own read is the first
    const RepairReport report = Repair_Image(image_, false);
    EXPECT_FALSE(report.status.ok);
    EXPECT_EQ(report.repaired, std::vector<std::uint64_t>{});
    EXPECT_EQ(Read_File(path_), damaged);
}

TEST(LargeImages, RepairReachesSectorsPastTwoGibibytes) {
    TempDir dir;
    const std::string path = dir.file("large.bin");
    ASSERT_TRUE(Make_Sample_Image(path));
    const Bytes sample = Read_File(path);
    const std::uint64_t far = (std::uint64_t(1) << 31) / kSectorSize + 10; // past 2 GiB
    Bytes sector(sample.begin() + kSectorSize, sample.begin() + 2 * kSectorSize);
    sector[100] ^= 1;
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, sector.data(), sector.size(), off_t(far * kSectorSize)),
              ssize_t(sector.size())); // sparse up to there
    ::close(fd);

    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    const RepairReport report = Repair_Image(image, false);
    EXPECT_TRUE(report.status.ok) << report.status.error;
    EXPECT_EQ(report.repaired, std::vector<std::uint64_t>{far});
    EXPECT_EQ(Verify_Image(image).damaged, std::vector<std::uint64_t>{});
}

TEST(ImageAccess, ReadersShareTheImageAndKeepWritersOff) {
    TempDir dir;
    const std::string path = dir.file("image.bin");
    test::Write_File(path, Bytes(100, 1));
    Image reader, second, writer;
    ASSERT_TRUE(reader.Open_Image(path, OpenMode::MustExist, Access::ReadOnly).ok);
    EXPECT_TRUE(second.Open_Image(path, OpenMode::MustExist, Access::ReadOnly).ok);
    EXPECT_EQ(writer.Open_Image(path, OpenMode::MustExist).kind, Failure::InUse);
    EXPECT_FALSE(reader.Write_Bytes(1, Bytes{2}).ok);
    EXPECT_FALSE(reader.Lock_Exclusive()); // the second reader still looks
    second.Close_Image();
    reader.Close_Image();
    ASSERT_TRUE(writer.Open_Image(path, OpenMode::MustExist).ok);
    EXPECT_EQ(reader.Open_Image(path, OpenMode::MustExist, Access::ReadOnly).kind, Failure::InUse);
    EXPECT_EQ(Read_File(path), Bytes(100, 1));
}

// A writer's temporary file is removed by the next writer once its process is gone, never while
// it is still being written.
TEST(SafeFiles, StaleTemporaryFilesOfTheTargetAreRemoved) {
    TempDir dir;
    const std::string target = dir.file("out.bin");
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = target + ".tmp-" + std::to_string(gone) + "-0";
    const std::string live = target + ".tmp-" + std::to_string(::getppid()) + "-0";
    const std::string other = dir.file("other.bin.tmp-" + std::to_string(gone) + "-0");
    for (const std::string& p : {stale, live, other})
        test::Write_File(p, "x");

    ASSERT_TRUE(Write_File_Safely(target, Existing::Replace,
                                  [](int fd) { return Write_All(fd, "new", 3); }));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST(SafeFiles, AFolderThatCannotBeFlushedIsReported) {
    TempDir dir;
    const std::string target = dir.file("kit.ADD");
    Io_Faults() = {};
    Io_Faults().failFlush = 2; // the file's flush, then the folder's
    const Status written =
        Write_File_Safely(target, Existing::Replace, [](int fd) { return Write_All(fd, "k", 1); });
    Io_Faults() = {};
    EXPECT_FALSE(written.ok);
    EXPECT_NE(written.error.find("cartella"), std::string::npos) << written.error;
}

} // namespace
} // namespace vt
