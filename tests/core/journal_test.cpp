// The save journal: every save is old-or-new whatever fails or dies, and undo, redo and history.

#include "testfiles.h"

#include "classes.h"
#include "faults.h"
#include "journal.h"
#include "palette.h"
#include "sample.h"
#include "sector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace vt {
namespace {

using test::Read_File;
using test::TempDir;

struct SaveKind {
    std::string name;
    std::function<Status(Image&)> save;
};

const std::vector<SaveKind>& Save_Kinds() {
    static const std::vector<SaveKind> kinds = {
        {"palette", [](Image& i) { return Save_Kit_Palette(i, 85, 2, std::string(60, 'C')); }},
        {"classes", [](Image& i) { return Save_Classes(i, 10, "2104", "FF7F"); }},
        {"import",
         [](Image& i) {
             return Save_Kit_Palette(i, 3, 1, std::string(60, '7'), {}, "Importa PS_X.ADD in Y");
         }},
    };
    return kinds;
}

class Journal : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Make_Sample_Image(path_));
        Io_Faults() = {};
    }
    void TearDown() override { Io_Faults() = {}; }

    Image Open() const {
        Image image;
        EXPECT_TRUE(image.Open_Image(path_, OpenMode::MustExist).ok);
        return image;
    }
    // Old, or new after a save that went through, and every sector valid.
    void Expect_Old_Or_New(const Bytes& old, const Bytes& saved, bool expectNew,
                           const std::string& where) {
        Image image = Open();
        const auto told = Resolve_Unfinished(image);
        ASSERT_TRUE(told) << where << ": " << told.error();
        EXPECT_EQ(Read_File(path_) == saved, expectNew) << where;
        EXPECT_EQ(Read_File(path_) == old, !expectNew) << where;
        EXPECT_EQ(Verify_Image(image).damaged, std::vector<std::uint64_t>{}) << where;
        EXPECT_FALSE(Check_Journal(image).unfinished) << where;
        EXPECT_EQ(Check_Journal(image).warning, "") << where;
    }

    TempDir dir_;
    std::string path_ = dir_.file("image.bin");
};

// Steps of a save on an image that has a journal: record, its flush, the image's write and
// flush, the mark and its flush.
std::size_t Steps_Of(const std::string& path, const SaveKind& kind) {
    Image image;
    image.Open_Image(path, OpenMode::MustExist);
    Io_Faults() = {};
    EXPECT_TRUE(kind.save(image));
    return Io_Faults().steps;
}

TEST_F(Journal, ADeathAtAnyStepLeavesOldOrNew) {
    for (const SaveKind& kind : Save_Kinds()) {
        ASSERT_TRUE(Make_Sample_Image(path_, kSampleSectors, true));
        ASSERT_TRUE(Remove_Journal(path_));
        { // a first save makes the journal; the next one is the one that dies
            Image image = Open();
            ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
        }
        const Bytes old = Read_File(path_);
        const std::size_t steps = Steps_Of(path_, kind);
        ASSERT_GE(steps, 6u);
        const Bytes saved = Read_File(path_);
        ASSERT_NE(saved, old);
        for (std::size_t step = 1; step <= steps; ++step) {
            { // back to the old bytes
                Image image = Open();
                ASSERT_TRUE(Resolve_Unfinished(image));
                for (int i = 0; i < 3 && Read_File(path_) != old; ++i)
                    ASSERT_TRUE(Undo(image)) << kind.name;
                ASSERT_EQ(Read_File(path_), old);
            }
            const pid_t child = ::fork();
            if (child == 0) {
                Io_Faults() = {};
                Io_Faults().dieAtStep = step;
                Image image;
                image.Open_Image(path_, OpenMode::MustExist);
                ::_exit(kind.save(image) ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), kDiedAtStep) << kind.name << " step " << step;
            // Only a save whose record was marked done has happened.
            Expect_Old_Or_New(old, saved, step >= steps - 1,
                              kind.name + " step " + std::to_string(step));
        }
    }
}

TEST_F(Journal, AFailedWriteOrFlushLeavesTheImageAsBefore) {
    for (const SaveKind& kind : Save_Kinds()) {
        ASSERT_TRUE(Make_Sample_Image(path_, kSampleSectors, true));
        ASSERT_TRUE(Remove_Journal(path_));
        Image image = Open();
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
        const Bytes old = Read_File(path_);
        Io_Faults() = {};
        ASSERT_TRUE(kind.save(image));
        const std::size_t writes = Io_Faults().writes, flushes = Io_Faults().flushes;
        ASSERT_TRUE(Undo(image));
        for (std::size_t n = 1; n <= writes + flushes; ++n) {
            Io_Faults() = {};
            (n <= writes ? Io_Faults().failWrite : Io_Faults().failFlush) =
                n <= writes ? n : n - writes;
            const Status saved = kind.save(image);
            Io_Faults() = {};
            EXPECT_FALSE(saved.ok) << kind.name << " fault " << n;
            EXPECT_FALSE(saved.error.empty());
            EXPECT_EQ(Read_File(path_), old) << kind.name << " fault " << n << ": " << saved.error;
            EXPECT_EQ(Verify_Image(image).damaged, std::vector<std::uint64_t>{});
            EXPECT_FALSE(Check_Journal(image).unfinished) << kind.name << " fault " << n;
            const auto history = History(image);
            ASSERT_TRUE(history) << history.error();
            EXPECT_EQ(history->size(), 1u) << kind.name << " fault " << n;
        }
    }
}

TEST_F(Journal, UndoAndRedoGiveBackEachStateWhole) {
    Image image = Open();
    std::vector<Bytes> states{Read_File(path_)};
    for (const SaveKind& kind : Save_Kinds()) {
        ASSERT_TRUE(kind.save(image));
        states.push_back(Read_File(path_));
    }
    auto history = History(image);
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 3u);
    EXPECT_EQ((*history)[0].what, "Palette Boca Junior, 2^ Divisa");
    EXPECT_EQ((*history)[1].what, "Classi Italy");
    EXPECT_EQ((*history)[1].list, 3);
    EXPECT_EQ((*history)[1].team, 10);

    for (int back = 1; back <= 3; ++back) {
        auto undone = Undo(image);
        ASSERT_TRUE(undone) << undone.error();
        EXPECT_EQ(Read_File(path_), states[std::size_t(3 - back)]) << back;
    }
    EXPECT_FALSE(Undo(image)); // nothing left
    const auto afterUndos = History(image);
    ASSERT_TRUE(afterUndos);
    for (const JournalEntry& e : *afterUndos)
        EXPECT_TRUE(e.undone);
    auto redone = Redo(image, 2);
    ASSERT_TRUE(redone);
    EXPECT_EQ(Read_File(path_), states[2]);
    // A new save drops what could have been redone.
    ASSERT_TRUE(Save_Kit_Palette(image, 50, 1, std::string(60, 'E')));
    EXPECT_FALSE(Redo(image));
    EXPECT_EQ(History(image)->size(), 3u);
    ASSERT_TRUE(Undo(image, 3));
    EXPECT_EQ(Read_File(path_), states[0]);
    EXPECT_EQ(Verify_Image(image).damaged, std::vector<std::uint64_t>{});
}

TEST_F(Journal, UndoRefusesAnImageChangedBehindItsBack) {
    Image image = Open();
    ASSERT_TRUE(Save_Kit_Palette(image, 5, 1, std::string(60, 'B')));
    ASSERT_TRUE(Save_Kit_Palette(image, 5, 1, std::string(60, 'D')));
    ASSERT_TRUE(Save_Kit_Palette(image, 5, 1, std::string(60, 'B'), {.journal = false}));
    const Bytes changed = Read_File(path_);
    EXPECT_NE(Check_Journal(image).warning, "");
    EXPECT_FALSE(Check_Undo(image)); // told before anything is asked of the user
    EXPECT_FALSE(Undo(image));
    EXPECT_FALSE(Undo(image, 2));
    EXPECT_EQ(Read_File(path_), changed);
}

TEST_F(Journal, ChecksOfUndoAndRedoWriteNothing) {
    Image image = Open();
    ASSERT_TRUE(Save_Kit_Palette(image, 5, 1, std::string(60, 'B')));
    ASSERT_TRUE(Save_Kit_Palette(image, 6, 1, std::string(60, 'D')));
    const Bytes saved = Read_File(path_);
    const auto two = Check_Undo(image, 2);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0].team, 6);
    EXPECT_FALSE(Check_Undo(image, 3));
    EXPECT_FALSE(Check_Redo(image));
    EXPECT_EQ(Read_File(path_), saved);
    ASSERT_EQ(History(image)->size(), 2u);
    EXPECT_FALSE(History(image)->back().undone);
    ASSERT_TRUE(Undo(image));
    const Bytes undone = Read_File(path_);
    EXPECT_TRUE(Check_Redo(image));
    EXPECT_EQ(Read_File(path_), undone);
}

TEST_F(Journal, AJournalOfAnotherImageIsNotUsed) {
    const std::string other = dir_.file("other.bin");
    ASSERT_TRUE(Make_Sample_Image(other));
    {
        Image image = Open();
        ASSERT_TRUE(Save_Kit_Palette(image, 5, 1, std::string(60, 'B')));
    }
    std::filesystem::copy_file(Journal_Path(path_), other + ".journal");
    const Bytes before = Read_File(other);
    Image image;
    ASSERT_TRUE(image.Open_Image(other, OpenMode::MustExist).ok);
    EXPECT_NE(Check_Journal(image).warning, "");
    EXPECT_FALSE(Undo(image));
    EXPECT_EQ(Read_File(other), before);
    // Its own next save starts a journal of its own.
    ASSERT_TRUE(Save_Kit_Palette(image, 6, 1, std::string(60, 'C')));
    EXPECT_EQ(History(image)->size(), 1u);
    ASSERT_TRUE(Undo(image));
    EXPECT_EQ(Read_File(other), before);
}

TEST_F(Journal, ATornLastRecordIsDropped) {
    Image image = Open();
    ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'B')));
    ASSERT_TRUE(Save_Kit_Palette(image, 85, 1, std::string(60, 'C'))); // another sector
    const std::string journal = Journal_Path(path_);
    std::filesystem::resize_file(journal, std::filesystem::file_size(journal) - 7);
    EXPECT_EQ(History(image)->size(), 1u);
    ASSERT_TRUE(Resolve_Unfinished(image));
    EXPECT_EQ(Check_Journal(image).warning, "");
    ASSERT_TRUE(Undo(image));
    EXPECT_TRUE(History(image)->back().undone);
}

TEST_F(Journal, KeepsTheNewestSavesAndTheOriginalBytes) {
    const Bytes original = Read_File(path_);
    Image image = Open();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(
            Save_Kit_Palette(image, i % 3, 1, std::string(60, "0123456789"[i % 10]), {.keep = 10}));
    auto history = History(image);
    ASSERT_TRUE(history);
    EXPECT_GE(history->size(), 10u);
    EXPECT_LE(history->size(), 12u);
    EXPECT_EQ(history->back().id, 40u);
    auto originals = Original_Bytes(image);
    ASSERT_TRUE(originals);
    ASSERT_FALSE(originals->empty());
    for (const auto& [offset, bytes] : *originals)
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.end(), original.begin() + std::ptrdiff_t(offset)))
            << offset;
}

} // namespace
} // namespace vt
