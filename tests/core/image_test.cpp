#include "image.h"

#include "journal.h"

#include "testfiles.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace vt {
namespace {

using test::Read_File;
using test::TempDir;
using test::Write_File;

Bytes Counting_Bytes(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return bytes;
}

class ImageTest : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path = dir.file("disc.bin");
};

TEST_F(ImageTest, MissingPathBecomesEmptyImageOnlyWhenAsked) {
    Image image;
    EXPECT_EQ(image.Open_Image(path, OpenMode::MustExist).kind, Failure::Other);
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(image.Open_Image(path).ok);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(image.size(), 0);
    EXPECT_EQ(image.path(), path);
}

TEST_F(ImageTest, PositionsAreOneBasedFileOffsets) {
    const Bytes content = Counting_Bytes(4096);
    Write_File(path, content);
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);

    ReadResult first = image.Read_Bytes(1, 1);
    ASSERT_TRUE(first.status);
    EXPECT_EQ(first.bytes, Bytes{content[0]});

    ReadResult run = image.Read_Bytes(1001, 4);
    EXPECT_EQ(run.got, 4u);
    EXPECT_EQ(run.bytes, Bytes(content.begin() + 1000, content.begin() + 1004));
}

TEST_F(ImageTest, ReadPastEndGivesZerosAndSaysHowManyWereRead) {
    Write_File(path, Bytes{0x11, 0x22, 0x33});
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);

    ReadResult tail = image.Read_Bytes(2, 5);
    ASSERT_TRUE(tail.status);
    EXPECT_EQ(tail.got, 2u);
    EXPECT_EQ(tail.bytes, (Bytes{0x22, 0x33, 0, 0, 0}));

    ReadResult beyond = image.Read_Bytes(2003621, 4);
    ASSERT_TRUE(beyond.status);
    EXPECT_EQ(beyond.got, 0u);
    EXPECT_EQ(beyond.bytes, Bytes(4, 0));
}

TEST_F(ImageTest, WriteReplacesOnlyTheNamedBytes) {
    const Bytes content = Counting_Bytes(100);
    Write_File(path, content);
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);

    const Bytes run{0xFF, 0x7F, 0x00};
    ASSERT_TRUE(image.Write_Bytes(10, run));
    ASSERT_TRUE(image.Flush());

    Bytes expected = content;
    test::Poke(expected, 10, run);
    EXPECT_EQ(Read_File(path), expected);
    EXPECT_EQ(image.Read_Bytes(10, 3).bytes, run);
}

TEST_F(ImageTest, WritePastEndGrowsTheFile) {
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);
    ASSERT_TRUE(image.Write_Bytes(5, Bytes{0xAB}));
    EXPECT_EQ(Read_File(path), (Bytes{0, 0, 0, 0, 0xAB}));
}

TEST_F(ImageTest, EveryOperationFailsWithoutAnImage) {
    Image image;
    const ReadResult read = image.Read_Bytes(1, 2);
    EXPECT_FALSE(read.status);
    EXPECT_FALSE(read.status.error.empty());
    EXPECT_EQ(read.bytes.size(), 2u);
    EXPECT_FALSE(image.Write_Bytes(1, Bytes{1}));
    EXPECT_FALSE(image.Flush());
    EXPECT_EQ(image.size(), -1);
    EXPECT_EQ(image.Reopen_Image().kind, Failure::Other);
    image.Close_Image(); // harmless
}

TEST_F(ImageTest, PositionBeforeTheFirstByteIsRefused) {
    Write_File(path, Counting_Bytes(10));
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);
    EXPECT_FALSE(image.Read_Bytes(0, 1).status);
    EXPECT_FALSE(image.Write_Bytes(0, Bytes{1}));
    EXPECT_FALSE(image.Write_Bytes(-5, Bytes{1}));
    EXPECT_EQ(Read_File(path), Counting_Bytes(10));
}

TEST_F(ImageTest, SecondOpenOfTheSameImageIsAnInUseRefusal) {
    Image first;
    ASSERT_TRUE(first.Open_Image(path).ok);
    Image second;
    const Status refused = second.Open_Image(path);
    EXPECT_EQ(refused.kind, Failure::InUse);
    EXPECT_FALSE(second.isOpen());

    first.Close_Image();
    EXPECT_TRUE(second.Open_Image(path).ok);
}

TEST_F(ImageTest, OpeningAnotherImageReleasesTheFirst) {
    const std::string other = dir.file("other.img");
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);
    ASSERT_TRUE(image.Open_Image(other).ok);
    EXPECT_EQ(image.path(), other);

    Image again;
    EXPECT_TRUE(again.Open_Image(path).ok);
}

TEST_F(ImageTest, ReopenKeepsPathAndMode) {
    Write_File(path, Bytes{0x42});
    Image image;
    ASSERT_TRUE(image.Open_Image(path, OpenMode::MustExist).ok);
    ASSERT_TRUE(image.Reopen_Image().ok);
    EXPECT_EQ(image.Read_Bytes(1, 1).bytes, Bytes{0x42});

    std::filesystem::remove(path);
    EXPECT_EQ(image.Reopen_Image().kind, Failure::Other);
    EXPECT_FALSE(std::filesystem::exists(path)) << "a must-exist image was created on reopen";
    EXPECT_EQ(image.path(), path); // still names the image that failed, for the next try
}

TEST_F(ImageTest, OtherFailuresCarryTheSystemText) {
    Image image;
    const Status noFolder = image.Open_Image(dir.file("missing/disc.bin"));
    EXPECT_EQ(noFolder.kind, Failure::Other);
    EXPECT_NE(noFolder.error.find("No such file"), std::string::npos) << noFolder.error;

    const Status folder = image.Open_Image(dir.path().string());
    EXPECT_EQ(folder.kind, Failure::Other);
    EXPECT_FALSE(folder.error.empty());
}

TEST_F(ImageTest, MovedImageKeepsTheLock) {
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);
    Image moved = std::move(image);
    EXPECT_FALSE(image.isOpen());
    EXPECT_TRUE(moved.isOpen());
    Image other;
    EXPECT_EQ(other.Open_Image(path).kind, Failure::InUse);
}

// Who holds the image, and whether a read-only open may look beside it.
struct HolderCase {
    const char* name;
    Access holder;
    bool saving;     // the holder is in the middle of a save
    bool readerGoes; // a read-only open succeeds beside it
};

class ImageHolderTest : public ImageTest, public ::testing::WithParamInterface<HolderCase> {};

TEST_P(ImageHolderTest, ReadersLookBesideTheEditorOnlyBetweenItsSaves) {
    const HolderCase& c = GetParam();
    Write_File(path, Counting_Bytes(64));
    Image holder;
    ASSERT_TRUE(holder.Open_Image(path, OpenMode::MustExist, c.holder).ok);
    std::optional<Result<SaveHold>> save;
    if (c.saving) {
        save.emplace(holder.Hold_For_Save());
        ASSERT_TRUE(*save) << save->error();
    }
    Image reader;
    const Status opened = reader.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
    if (!c.readerGoes) {
        EXPECT_EQ(opened.kind, Failure::InUse);
        return;
    }
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(reader.besideEditor());
    EXPECT_EQ(reader.Read_Bytes(1, 64).bytes, Counting_Bytes(64));
    EXPECT_FALSE(reader.Lock_Exclusive());
    for (Access access : {Access::ReadWrite, Access::Editor}) // writers and windows stay refused
        EXPECT_EQ(Image().Open_Image(path, OpenMode::MustExist, access).kind, Failure::InUse);
    // The reader keeps the editor's saves off until it is done.
    EXPECT_FALSE(holder.Hold_For_Save(std::chrono::milliseconds(20)));
    reader.Close_Image();
    EXPECT_TRUE(holder.Hold_For_Save(std::chrono::milliseconds(20)));
}

INSTANTIATE_TEST_SUITE_P(Holders, ImageHolderTest,
                         ::testing::Values(HolderCase{"Editor", Access::Editor, false, true},
                                           HolderCase{"EditorSaving", Access::Editor, true, false},
                                           HolderCase{"Writer", Access::ReadWrite, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageTest, ReaderBesideTheEditorReadsNoHalfSave) {
    Write_File(path, Counting_Bytes(64));
    Image editor;
    ASSERT_TRUE(editor.Open_Image(path, OpenMode::MustExist, Access::Editor).ok);
    Image reader;
    ASSERT_TRUE(reader.Open_Image(path, OpenMode::MustExist, Access::ReadOnly).ok);

    const ByteRun run{1, Bytes(8, 0xEE)};
    Status saved = Status::Fail("not run");
    std::thread save([&] { saved = Save_Runs(editor, std::span(&run, 1), SaveInfo{"prova"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reader.Read_Bytes(1, 64).bytes, Counting_Bytes(64)) << "written while read";
    reader.Close_Image();
    save.join();
    EXPECT_TRUE(saved) << saved.error;
    EXPECT_EQ(Read_File(path)[0], 0xEE);
}

TEST_F(ImageTest, ReaderBesideTheEditorReadsNoHalfUndo) {
    Write_File(path, Counting_Bytes(64));
    Image editor;
    ASSERT_TRUE(editor.Open_Image(path, OpenMode::MustExist, Access::Editor).ok);
    const ByteRun run{1, Bytes(8, 0xEE)};
    ASSERT_TRUE(Save_Runs(editor, std::span(&run, 1), SaveInfo{"prova"}));
    Image reader;
    ASSERT_TRUE(reader.Open_Image(path, OpenMode::MustExist, Access::ReadOnly).ok);

    Result<std::vector<JournalEntry>> undone = Status::Fail("not run");
    std::thread undo([&] { undone = Undo(editor); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reader.Read_Bytes(1, 8).bytes, Bytes(8, 0xEE)) << "undone while read";
    reader.Close_Image();
    undo.join();
    EXPECT_TRUE(undone) << undone.error();
    EXPECT_EQ(Read_File(path), Counting_Bytes(64));
}

// A file size limit makes the kernel refuse part of a write, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST_F(ImageTest, RefusedOrShortWriteIsAFailure) {
    Image image;
    ASSERT_TRUE(image.Open_Image(path).ok);
    FileSizeLimit limit(4096);
    EXPECT_FALSE(image.Write_Bytes(5000, Bytes{1, 2, 3}));
    const Status shortWrite = image.Write_Bytes(4001, Bytes(200, 0xEE));
    EXPECT_FALSE(shortWrite);
    EXPECT_FALSE(shortWrite.error.empty());
}

} // namespace
} // namespace vt
