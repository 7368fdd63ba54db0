// The save journal: every save is old-or-new whatever fails or dies, and undo, redo and history.

#include "testfiles.h"

#include "classes.h"
#include "faults.h"
#include "journal.h"
#include "journalfile.h"
#include "palette.h"
#include "sample.h"
#include "sector.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt {
namespace {

using test::Read_File;
using test::TempDir;

struct SaveKind {
    std::string name;
    std::function<Status(Image&)> save;
    std::function<void(const std::string&)> prepare; // made to the image before any save
};

// Sectors 200 and 700 damaged, for a repair of two stretches.
void Damage_Two(const std::string& path) {
    Bytes bytes = Read_File(path);
    bytes[200 * kSectorSize + 500] ^= 0x40;
    bytes[700 * kSectorSize + 900] ^= 0x40;
    test::Write_File(path, bytes);
}

const std::vector<SaveKind>& Save_Kinds() {
    static const std::vector<SaveKind> kinds = {
        {"palette", [](Image& i) { return Save_Kit_Palette(i, 85, 2, std::string(60, 'C')); }, {}},
        {"classes", [](Image& i) { return Save_Classes(i, 10, "2104", "FF7F"); }, {}},
        {"import",
         [](Image& i) {
             return Save_Kit_Palette(i, 3, 1, std::string(60, '7'), {}, "Importa PS_X.ADD in Y");
         },
         {}},
        {"patch of two stretches",
         [](Image& i) {
             const std::array<ByteRun, 2> runs{ByteRun{100 * kSectorSize + 40, Bytes(40, 0x55)},
                                               ByteRun{900 * kSectorSize + 40, Bytes(40, 0x66)}};
             return Save_Runs(i, runs, {"Patch p.ppf", 0, -1});
         },
         {}},
        {"repair of two sectors", [](Image& i) { return Repair_Image(i, false).status; },
         Damage_Two},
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
        if (expectNew) { // the old bytes are as they were, damage of a repair's included
            EXPECT_EQ(Verify_Image(image).damaged, std::vector<std::uint64_t>{}) << where;
        }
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
    EXPECT_TRUE(image.Open_Image(path, OpenMode::MustExist));
    Io_Faults() = {};
    EXPECT_TRUE(kind.save(image));
    return Io_Faults().steps;
}

TEST_F(Journal, ADeathAtAnyStepLeavesOldOrNew) {
    for (const SaveKind& kind : Save_Kinds()) {
        ASSERT_TRUE(Make_Sample_Image(path_, kSampleSectors, true));
        ASSERT_TRUE(Remove_Journal(path_));
        if (kind.prepare)
            kind.prepare(path_);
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
                if (!image.Open_Image(path_, OpenMode::MustExist))
                    ::_exit(2);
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
        if (kind.prepare)
            kind.prepare(path_);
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
    for (std::size_t k = 0; k < 3; ++k) {
        ASSERT_TRUE(Save_Kinds()[k].save(image));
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
    auto originals = Original_Image(image);
    ASSERT_TRUE(originals);
    ASSERT_FALSE(originals->empty());
    for (const OriginalImage::Stretch& st : originals->stretches()) {
        Bytes bytes(st.length);
        ASSERT_TRUE(originals->Overlay(st.offset, bytes.data(), bytes.size()));
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.end(), original.begin() + std::ptrdiff_t(st.offset)))
            << st.offset;
    }
}

// Runs `change` in a child that dies at the save step `step`; gives false when it ended by itself.
bool Dies_At(const std::string& path, std::size_t step, const std::function<bool(Image&)>& change) {
    const pid_t child = ::fork();
    if (child == 0) {
        Io_Faults() = {};
        Io_Faults().dieAtStep = step;
        Image image;
        if (!image.Open_Image(path, OpenMode::MustExist))
            ::_exit(2);
        ::_exit(change(image) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == kDiedAtStep;
}

// An undo or redo of several steps cut off anywhere is taken back whole: per-record states alone
// would leave the steps already made.
TEST_F(Journal, AnUndoOrRedoOfSeveralStepsCutAnywhereIsTakenBackWhole) {
    std::vector<Bytes> states{Read_File(path_)};
    {
        Image image = Open();
        for (std::size_t k = 0; k < 4; ++k) { // the patch shares no sector with the others
            ASSERT_TRUE(Save_Kinds()[k].save(image));
            states.push_back(Read_File(path_));
        }
    }
    for (const bool redo : {false, true}) {
        const Bytes from = redo ? states[0] : states[4];
        const Bytes to = redo ? states[4] : states[0];
        const auto change = [redo](Image& i) { return bool(redo ? Redo(i, 4) : Undo(i, 4)); };
        std::size_t steps = 0;
        {
            Image image = Open();
            if (redo) {
                ASSERT_TRUE(Undo(image, 4));
            }
            Io_Faults() = {};
            ASSERT_TRUE(change(image));
            steps = Io_Faults().steps;
            Io_Faults() = {};
            ASSERT_TRUE(redo ? Undo(image, 4) : Redo(image, 4));
        }
        ASSERT_EQ(Read_File(path_), from);
        for (std::size_t step = 1; step <= steps; ++step) {
            const std::string where = (redo ? "redo step " : "undo step ") + std::to_string(step);
            ASSERT_TRUE(Dies_At(path_, step, change)) << where;
            Image image = Open();
            const auto told = Resolve_Unfinished(image);
            ASSERT_TRUE(told) << where << ": " << told.error();
            // Only the last step, after the group is cleared, leaves the change made.
            const bool made = step == steps;
            EXPECT_EQ(Read_File(path_), made ? to : from) << where << ": " << *told;
            const auto history = History(image);
            ASSERT_TRUE(history) << history.error();
            for (const JournalEntry& e : *history)
                EXPECT_EQ(e.undone, made != redo) << where;
            if (made) {
                ASSERT_TRUE(redo ? Undo(image, 4) : Redo(image, 4)) << where;
            }
            ASSERT_EQ(Read_File(path_), from) << where;
        }
    }
}

// A change whose last journal flush fails is told as not made, and the next open takes it back,
// so that doing it again changes exactly what was asked.
TEST_F(Journal, AnUndoThatCannotBeRecordedIsTakenBackAndSaysSo) {
    Image image = Open();
    for (std::size_t k = 0; k < 3; ++k)
        ASSERT_TRUE(Save_Kinds()[k].save(image));
    const Bytes saved = Read_File(path_);
    Io_Faults() = {};
    ASSERT_TRUE(Undo(image, 2));
    const std::size_t flushes = Io_Faults().flushes, writes = Io_Faults().writes;
    const Bytes undone = Read_File(path_);
    ASSERT_TRUE(Redo(image, 2));
    for (const bool lastFlush : {true, false}) {
        Io_Faults() = {};
        (lastFlush ? Io_Faults().failFlush : Io_Faults().failWrite) =
            lastFlush ? flushes : writes - 4; // the first stretch of the image (the 4th of 5)
        const auto failed = Undo(image, 2);
        Io_Faults() = {};
        ASSERT_FALSE(failed);
        // Taken back on the spot, and said so.
        EXPECT_NE(failed.error().find("l'immagine è rimasta com'era"), std::string::npos)
            << lastFlush << ": " << failed.error();
        EXPECT_EQ(Read_File(path_), saved) << lastFlush;
        EXPECT_FALSE(Check_Journal(image).unfinished);
        ASSERT_TRUE(Undo(image, 2));
        EXPECT_EQ(Read_File(path_), undone);
        ASSERT_TRUE(Redo(image, 2));
    }
}

// A save cut off over bytes another program changed since: nothing is written, the record is
// kept and told (reads go on, saves, undo and redo refuse) until it is set aside.
TEST_F(Journal, AnUnfinishedSaveOverForeignBytesIsKeptUnresolved) {
    {
        Image image = Open();
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
    }
    ASSERT_TRUE(Dies_At(path_, 5, [](Image& i) {
        return bool(Save_Kinds()[3].save(i));
    })); // both stretches written
    Bytes changed = Read_File(path_);
    changed[900 * kSectorSize + 50] = 0x01; // neither old nor new
    test::Write_File(path_, changed);

    Image image = Open();
    EXPECT_TRUE(Check_Journal(image).unfinished);
    const auto told = Resolve_Unfinished(image);
    ASSERT_TRUE(told) << told.error();
    const std::string stretch = "posizioni " + std::to_string(900 * kSectorSize + 51);
    EXPECT_NE(told->find(stretch), std::string::npos) << *told;
    EXPECT_NE(told->find("history \"" + path_ + "\" --set-aside"), std::string::npos) << *told;
    EXPECT_EQ(Read_File(path_), changed);
    for (const Status& refused : {Save_Kit_Palette(image, 5, 1, std::string(60, 'B')),
                                  Undo(image).status(), Redo(image).status()}) {
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.error.find("--set-aside"), std::string::npos) << refused.error;
    }
    EXPECT_EQ(Read_File(path_), changed);
    EXPECT_TRUE(Check_Journal(image).unfinished); // still there, never dropped
}

// A save after one that was cut off takes it back and goes on in the same journal.
TEST_F(Journal, ASaveAfterAnUnfinishedOneKeepsTheHistory) {
    {
        Image image = Open();
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
    }
    const Bytes old = Read_File(path_);
    ASSERT_TRUE(Dies_At(path_, 4, [](Image& i) { return bool(Save_Kinds()[0].save(i)); }));
    Image image = Open();
    ASSERT_TRUE(Save_Kit_Palette(image, 5, 1, std::string(60, 'B')));
    const auto history = History(image);
    ASSERT_TRUE(history) << history.error();
    EXPECT_EQ(history->size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(Journal_Path(path_) + ".old"));
    ASSERT_TRUE(Undo(image));
    EXPECT_EQ(Read_File(path_), old);
}

// Journals made to write what no one saved: records outside the image, zeros past its end that
// would "match", another image's size. None of them writes a byte or grows the image.
TEST_F(Journal, ARecordIsCheckedWholeBeforeAnythingIsWritten) {
    const Bytes before = Read_File(path_);
    const std::uint64_t size = before.size();
    struct Planted {
        std::string name;
        std::uint64_t offset;
        std::uint64_t length;
        journal::State state;
        std::uint64_t recordedSize;
    };
    const std::vector<Planted> cases{
        {"pending, zeros past the end", size + 10, 4, journal::State::Pending, size},
        {"pending, across the end", size - 2, 4, journal::State::Pending, size},
        {"undoing, far out", std::uint64_t(1) << 62, 4, journal::State::Undoing, size},
        {"pending, another size", 0, 4, journal::State::Pending, size + kSectorSize},
        {"undoing over what the image holds", 0, 4, journal::State::Undoing, size},
        // An undo killed, then a backup put back over the image: it holds neither side.
        {"undoing over a backup", 0, 4, journal::State::Undoing, size},
    };
    for (const Planted& c : cases) {
        ASSERT_TRUE(Remove_Journal(path_));
        {
            Image image = Open();
            auto opened = journal::Open_For_Change(image);
            ASSERT_TRUE(opened) << opened.error();
            journal::File file = std::move(opened).value();
            ASSERT_TRUE(file.Set_Image_Size(c.recordedSize));
            journal::Record record;
            record.state = c.state;
            record.entry.what = "EVIL";
            journal::Appender appender(file, record);
            // Old bytes are what the image would have to hold, new bytes the planted ones; for
            // the undoing record, the image holds the new side and an undo would write "EVIL".
            Bytes held(c.length, 0);
            if (c.offset < size)
                std::copy_n(before.begin() + std::ptrdiff_t(c.offset),
                            std::min<std::uint64_t>(c.length, size - c.offset), held.begin());
            const Bytes evil{'E', 'V', 'I', 'L'};
            const bool undoing = c.state == journal::State::Undoing;
            if (c.name == "undoing over a backup")
                held = Bytes{'B', 'A', 'C', 'K'};
            ASSERT_TRUE(appender.Add(c.offset, undoing ? evil : held, undoing ? held : evil));
            ASSERT_TRUE(appender.Finish());
            ASSERT_TRUE(file.Flush());
        }
        Image image = Open();
        const auto told = Resolve_Unfinished(image);
        EXPECT_EQ(Read_File(path_), before) << c.name;
        if (c.name != "undoing over what the image holds") {
            ASSERT_TRUE(told) << c.name;
            EXPECT_NE(told->find("--set-aside"), std::string::npos) << c.name << ": " << *told;
            EXPECT_FALSE(Save_Kit_Palette(image, 5, 1, std::string(60, 'B')).ok) << c.name;
            EXPECT_EQ(Read_File(path_), before) << c.name;
        }
    }
}

// Lengths in a journal are checked against the file before anything is allocated or read.
TEST_F(Journal, CraftedLengthsAreToldNotTrusted) {
    {
        Image image = Open();
        ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
    }
    const std::string path = Journal_Path(path_);
    const Bytes journal = Read_File(path);
    const auto put = [](Bytes& b, std::size_t at, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    const auto header_checked = [&](Bytes b) { // the header's EDC made right again
        put(b, 32, Edc(std::span(b).first(32)), 4);
        return b;
    };
    std::vector<std::pair<std::string, Bytes>> cases;
    Bytes base = journal;
    put(base, 24, ~std::uint64_t(0) - 31, 8);
    cases.emplace_back("a base of 2^64-32 bytes", header_checked(base));
    Bytes body = journal;
    put(body, 64 + 8, std::uint64_t(1) << 63, 8); // the record's head
    cases.emplace_back("a record of 2^63 bytes", body);
    Bytes tail = journal;
    put(tail, tail.size() - 32, std::uint64_t(1) << 62, 8); // the data length in the tail
    cases.emplace_back("a tail claiming 2^62 bytes", tail);
    for (const auto& [name, bytes] : cases) {
        test::Write_File(path, bytes);
        Image image = Open();
        const auto history = History(image);
        ASSERT_FALSE(history) << name;
        EXPECT_NE(history.error().find(path), std::string::npos) << name << history.error();
        EXPECT_NE(history.error().find("--set-aside"), std::string::npos) << name;
        EXPECT_FALSE(Original_Image(image)) << name;
        EXPECT_NE(Check_Journal(image).warning, "") << name;
    }
    // A sparse journal whose last record claims 2 GiB costs nothing to tell.
    Bytes sparse = journal;
    sparse.resize(64); // header only, then a hole and an old-format tail at 2 GiB
    test::Write_File(path, sparse);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const std::uint64_t end = (std::uint64_t(1) << 31) + 64 + 24;
    std::uint8_t oldTail[12] = {0, 0, 0, 0, 0, 0, 0, 0x80, 'V', 'T', 'R', 'E'};
    ASSERT_EQ(::pwrite(fd, oldTail, 12, off_t(end - 12)), 12);
    std::uint8_t oldHead[12] = {'V', 'T', 'R', '1', 0, 0, 0, 0x80, 2, 0, 0, 0};
    ASSERT_EQ(::pwrite(fd, oldHead, 12, 64), 12);
    ::close(fd);
    Image image = Open();
    const auto history = History(image);
    ASSERT_FALSE(history);
    EXPECT_NE(history.error().find("danneggiato"), std::string::npos) << history.error();
}

// Only a record cut short is a torn end; a complete one that fails its checksum is damage.
TEST_F(Journal, ALastRecordThatFailsItsChecksumIsDamageNotATornEnd) {
    Image image = Open();
    ASSERT_TRUE(Save_Kit_Palette(image, 0, 1, std::string(60, 'A')));
    ASSERT_TRUE(Save_Kit_Palette(image, 85, 1, std::string(60, 'C')));
    const std::string path = Journal_Path(path_);
    const Bytes journal = Read_File(path);
    for (const std::size_t back : {std::size_t(200), std::size_t(40)}) { // data, then index
        Bytes flipped = journal;
        flipped[flipped.size() - back] ^= 0x01;
        test::Write_File(path, flipped);
        const auto history = History(image);
        ASSERT_FALSE(history) << back;
        EXPECT_NE(history.error().find("danneggiato"), std::string::npos) << history.error();
        EXPECT_NE(history.error().find("--set-aside"), std::string::npos) << history.error();
        EXPECT_FALSE(Undo(image)) << back;
        EXPECT_EQ(Read_File(path), flipped) << "never cut off as a torn end";
    }
}

// A save that would grow the image is refused whole, before any record, naming how far the
// furthest run would reach; a run inside the image beside it is not written either.
TEST_F(Journal, ASavePastTheEndIsRefusedWithItsLastPosition) {
    const Bytes before = Read_File(path_);
    const auto size = ImagePos(before.size());
    Image image = Open();
    const std::array<ByteRun, 3> runs{ByteRun{1, Bytes(4, 'a')}, ByteRun{size + 5, Bytes(10, 'b')},
                                      ByteRun{size - 1, Bytes(3, 'c')}};
    const Status saved = Save_Runs(image, runs, {"past"});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.kind, Failure::PastEnd);
    EXPECT_EQ(saved.position, size + 14);
    EXPECT_EQ(Read_File(path_), before);
    const auto history = History(image);
    ASSERT_TRUE(history) << history.error();
    EXPECT_TRUE(history->empty());
}

// Saves past the last whole sector are merged, later bytes winning: a record's stretches never
// overlap, so one cut off is taken back like any other.
TEST_F(Journal, OverlappingRunsPastTheLastSectorAreOneStretch) {
    Bytes odd = Read_File(path_);
    odd.resize(odd.size() + 1000, 'X');
    test::Write_File(path_, odd);
    const auto save = [&](Image& i) {
        const auto at = [&](std::size_t back) { return ImagePos(odd.size() - back + 1); };
        const std::array<ByteRun, 3> runs{ByteRun{at(900), Bytes(300, 'a')},
                                          ByteRun{at(800), Bytes(100, 'b')},
                                          ByteRun{at(999), Bytes(10, 'c')}};
        return bool(Save_Runs(i, runs, {"tail"}));
    };
    {
        Image image = Open();
        ASSERT_TRUE(save(image));
        Bytes expected = odd;
        std::fill_n(expected.end() - 900, 300, 'a');
        std::fill_n(expected.end() - 800, 100, 'b');
        std::fill_n(expected.end() - 999, 10, 'c');
        EXPECT_EQ(Read_File(path_), expected);
        ASSERT_TRUE(Undo(image));
        ASSERT_EQ(Read_File(path_), odd);
    }
    ASSERT_TRUE(Dies_At(path_, 4, save)); // the image written, the record still pending
    Image image = Open();
    const auto told = Resolve_Unfinished(image);
    ASSERT_TRUE(told) << told.error();
    EXPECT_NE(told->find("riportata com'era prima"), std::string::npos) << *told;
    EXPECT_EQ(Read_File(path_), odd);
}

} // namespace
} // namespace vt
