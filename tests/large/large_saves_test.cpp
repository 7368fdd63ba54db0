// A save, history, undo and redo of a whole disc, every sector changed: each runs in bounded
// memory (measured in a child of its own) and the disc comes back byte for byte.

#include "scratch.h"

#include "journal.h"
#include "sample.h"
#include "sector.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt {
namespace {

constexpr long kMaxRssKib = 128 * 1024;
constexpr std::uint64_t kDiscSectors = 300'000;

// Runs `work` in a child; gives its peak resident memory in KiB, or -1 when it failed.
long Peak_Rss_Of(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    struct rusage usage {};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// One byte of every sector's user data, flipped: the sectors' check bytes no longer match.
RunSource Every_Sector_Changed(const Image& image) {
    return [&image](std::uint64_t begin, std::uint64_t end) -> Result<std::vector<ByteRun>> {
        std::vector<ByteRun> runs;
        for (std::uint64_t at = begin; at < end && at < std::uint64_t(image.size());
             at += kSectorSize) {
            const ImagePos pos = ImagePos(at + 100 + 1);
            ReadResult read = image.Read_Bytes(pos, 1);
            if (!read.status)
                return read.status;
            runs.push_back({pos, Bytes{std::uint8_t(read.bytes[0] ^ 0x5A)}});
        }
        return runs;
    };
}

Bytes Sector_At(const std::string& path, std::uint64_t s) {
    Bytes bytes(kSectorSize);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), off_t(s * kSectorSize));
    ::close(fd);
    EXPECT_EQ(got, ssize_t(kSectorSize));
    return bytes;
}

TEST(LargeSaves, AWholeDiscSaveHistoryUndoAndRedoStayInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "resident memory means nothing under ASan";
#endif
    scratch::TempDir dir;
    const std::string path = dir.file("disc.bin");
    ASSERT_TRUE(Make_Sample_Image(path, kDiscSectors));
    const std::vector<std::uint64_t> probes{0, 1136, 150'000, kDiscSectors - 1};
    std::vector<Bytes> before;
    for (const std::uint64_t s : probes)
        before.push_back(Sector_At(path, s));

    const auto open = [&path](Image& image) {
        return image.Open_Image(path, OpenMode::MustExist).ok;
    };
    const long saved = Peak_Rss_Of([&] {
        Image image;
        return open(image) && Save_Runs(image, Every_Sector_Changed(image), {"Ogni settore"});
    });
    EXPECT_GT(saved, 0);
    EXPECT_LE(saved, kMaxRssKib);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const Bytes after = Sector_At(path, probes[i]);
        EXPECT_NE(after, before[i]) << probes[i];
        EXPECT_EQ(Check_Sector(ConstSectorBytes(after.data(), kSectorSize)).valid, true)
            << probes[i] << ": check bytes rebuilt";
    }

    const long listed = Peak_Rss_Of([&] {
        Image image;
        const auto history = open(image)
                                 ? History(image)
                                 : Result<std::vector<JournalEntry>>(Status::Fail("not open"));
        return history && history->size() == 1;
    });
    EXPECT_GT(listed, 0);
    EXPECT_LE(listed, kMaxRssKib);

    const long undone = Peak_Rss_Of([&] {
        Image image;
        return open(image) && Undo(image);
    });
    EXPECT_GT(undone, 0);
    EXPECT_LE(undone, kMaxRssKib);
    for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(Sector_At(path, probes[i]), before[i]) << probes[i];

    const long redone = Peak_Rss_Of([&] {
        Image image;
        return open(image) && Redo(image);
    });
    EXPECT_GT(redone, 0);
    EXPECT_LE(redone, kMaxRssKib);
    EXPECT_NE(Sector_At(path, probes[2]), before[2]);
    std::cout << "peak RSS KiB: save " << saved << ", history " << listed << ", undo " << undone
              << ", redo " << redone << "\n";
}

} // namespace
} // namespace vt
