#pragma once
// The journal's file format and the rules that make a save all-or-nothing.
//
// FILE. Header (64 bytes): magic "VTJRNL02" (or "VTJRNL01", still read and written to), the
// image's size (u64), the id of the first record (u64), the base's length (u64), an EDC of those
// 32 bytes (u32); at 40 the group (start u64, end u64, kind u8: 1 undo, 2 redo) and at 60 an EDC
// of bytes 40..60; all zeros is no group. Base: runs {offset u64, length u64 (u32 in VTJRNL01),
// bytes}: what positions held before their first save. Then records, appended. All numbers
// little-endian.
// A record "VTR2": head {magic u32, state u8, 3 zeros, body length u64}, body {data: for each
// stretch its old bytes then its new bytes; index: id u64, time i64, list u8, team i32, what
// length u16, what, stretch count u64, stretches {offset u64, length u64}}, tail {data length
// u64, index length u64, crc32 of the data u32, crc32 of index and tail's first 20 bytes u32, 4
// zeros, magic u32}. The state byte is rewritten in place, so no checksum covers it. The index
// is read at every open; the data (any size) is read in bounded pieces, and its checksum is
// checked before anything is written from it. A "VTR1" record (old format) is {magic, payload
// length u32, state, 3 zeros}, payload {id, time, list, team, what, count u32, stretches {offset
// u64, length u32, old, new}}, tail {EDC of the payload, length u32, magic}.
//
// STATES AND TRANSITIONS, with what is flushed before what.
//   (none) -> Pending     Save_Runs (transaction.cpp), through an Appender: the head with its
//                         length unknown (all ones), the data window by window, the index and
//                         tail, then the length; File::Flush. Only then is the image written
//                         (Write_Steps, window by window) and flushed.
//   Pending -> Done       Save_Runs: File::Commit_State, flushed, before the save is reported.
//   Pending -> (none)     Resolve, or a failed save: the image gets the old bytes back and is
//                         flushed, then File::Truncate cuts the record off (flushed).
//   Done <-> Undone       an undo or redo of N records (journal.cpp Step_Through): Set_Group
//                         names them in the header, flushed; the image gets the end state,
//                         flushed; each record's state, flushed; Clear_Group, flushed. Resolve
//                         of a group still named writes the start state back (the records' sides
//                         laid newest step last: the same as writing the steps back in reverse
//                         order), flushed, then the states from before, flushed, then clears it.
//   Undoing, Redoing      old journals only, one record at a time: resolved as a group of one.
// INVARIANTS recovery relies on.
//   - A record (and a group) is flushed before the first byte of the image is written from it,
//     so the image is never written from a record that is cut short or fails its checksum.
//   - A record's stretches are sorted, never overlap, and lie inside the image, whose size the
//     header records; a record that breaks this is damage and never acted on.
//   - While a save, undo or redo is unfinished every byte of its stretches holds a value it had
//     at a step boundary (old or new for a save). Recovery checks every byte before writing any;
//     a byte that holds none means another program wrote there: then nothing is written and the
//     record stays, unresolved, until it is set aside (velmora-tinto-cli history IMAGE
//     --set-aside). Reads go on with a warning; saves, undo and redo refuse.
//   - The base holds the bytes from before the first save of every position folded into it.
//   - Only the last record can be cut short (a torn end, dropped at the next save); a complete
//     record that fails its checksum is damage, told with the way out.

#include "alignedbuffer.h"
#include "fileio.h"
#include "image.h"
#include "journal.h"
#include "journalplace.h"
#include "status.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::journal {

enum class State : std::uint8_t { Pending = 1, Done = 2, Undoing = 3, Undone = 4, Redoing = 5 };

// One stretch of the image a record changes; offsets are 0-based file offsets. Its old bytes
// lie at `dataAt` in the journal, its new bytes right after them.
struct Range {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    std::uint64_t dataAt = 0;
};

struct Record {
    std::uint64_t start = 0; // file offset of the head
    std::uint64_t end = 0;   // one past the tail
    State state = State::Pending;
    JournalEntry entry;
    std::vector<Range> ranges;
    bool legacy = false;         // a VTR1 record: its data was checked when it was read
    std::uint64_t dataBegin = 0; // VTR2: where its data lies, and its checksum
    std::uint64_t dataLength = 0;
    std::uint32_t dataCrc = 0;
};

// Where bytes of the image from before their first save lie in the journal: `length` bytes at
// `filePos`. A layout holds them by image offset, disjoint.
struct Source {
    std::uint64_t length = 0;
    std::uint64_t filePos = 0;
};
using Layout = std::map<std::uint64_t, Source>;

// An undo or redo of several records as one: the records from `start` to `end`.
struct Group {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool redo = false;
};

// An open journal file. Writes are only made while the image is held exclusively.
class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept = default;
    File& operator=(File&& other) noexcept = default;

    // Opens the journal of `image`; nullopt when there is none and `create` is false. A new
    // journal starts empty for the image's current size.
    static Result<std::optional<File>> Open(const Image& image, bool create);
    // An unnamed journal in the temporary folder, for a save that keeps no record.
    static Result<File> Scratch(const Image& image);

    const std::string& path() const { return path_; }
    const std::string& imagePath() const { return imagePath_; }
    std::uint64_t imageSize() const { return imageSize_; }
    std::uint64_t firstId() const { return firstId_; }
    std::uint64_t size() const { return size_; } // of the file
    const std::optional<Group>& group() const { return group_; }

    // The last intact record, or nullopt. A torn one after it is noted (torn()).
    Result<std::optional<Record>> Last();
    // The record ending where `next` starts, or nullopt at the first.
    Result<std::optional<Record>> Before(const Record& next);
    // The record starting at `start`.
    Result<Record> At(std::uint64_t start);
    // Every intact record, oldest first.
    Result<std::vector<Record>> All();
    bool torn() const { return tornFrom_.has_value(); }
    // Drops a torn end, flushed.
    Status Drop_Torn();

    Status Set_State(Record& record, State state);
    // Set_State, then flushed: a step of a save, with the steps that tests may end a save at
    // on either side of the flush.
    Status Commit_State(Record& record, State state);
    Status Set_Group(const Group& group);
    Status Clear_Group();
    // Cuts the journal off at `offset` (a record's start), flushed.
    Status Truncate(std::uint64_t offset);
    Status Set_Image_Size(std::uint64_t size);
    Status Flush();
    // Where the base's runs lie in this file.
    Result<Layout> Base_Layout();
    // Rewrites the journal with the records before `keepFrom` folded into the base.
    Status Fold(const std::vector<Record>& records, std::size_t keepFrom);

    // Reads `count` bytes at `offset` of the journal.
    Status Read_At(std::uint64_t offset, void* into, std::size_t count);
    // Checks a record's data against its checksum (a VTR1 record was checked when read).
    Status Check_Data(const Record& record);
    // The sentence for a journal that cannot be used, with the way out.
    Status Unusable(const std::string& what) const;

  private:
    friend class Appender;
    Result<std::optional<Record>> Read_Ending_At(std::uint64_t end, bool& cutShort);
    Result<Record> Read_V1(std::uint64_t start, std::uint64_t length);
    Result<Record> Read_V2(std::uint64_t start, std::uint64_t bodyLength);
    bool Has_Hole(std::uint64_t from, std::uint64_t to) const;
    Status Load_Header();
    Status Write_New_Header();
    Status Write_Header();

    Fd fd_;
    std::string path_;
    std::string imagePath_;
    int version_ = 2;
    std::uint64_t imageSize_ = 0;
    std::uint64_t firstId_ = 1;
    std::uint64_t baseLength_ = 0;
    std::uint64_t size_ = 0; // of the file
    std::optional<Group> group_;
    std::optional<std::uint64_t> tornFrom_;
    bool writable_ = false;
};

// Writes one record at the journal's end, stretch by stretch, in bounded memory.
class Appender {
  public:
    Appender(File& file, Record& record);
    // Adds a stretch after the last one added (offsets increasing, not overlapping).
    Status Add(std::uint64_t offset, std::span<const std::uint8_t> oldBytes,
               std::span<const std::uint8_t> newBytes);
    // Writes the index, the tail and the head's length; not flushed.
    Status Finish();
    bool empty() const { return record_.ranges.empty(); }

  private:
    Status Begin();
    File& file_;
    Record& record_;
    bool begun_ = false;
    std::uint64_t at_ = 0;
    std::uint32_t crc_ = 0;
};

// Steps of an undo, redo or save: each writes one side of a record's stretches, in order.
struct Step {
    const Record* record = nullptr;
    bool newSide = true;
};
// What the image holds over the stretches of some steps: the state before them (each byte the
// other side of the first step that covers it), after them, somewhere between (each byte a
// value it had at some step boundary), or bytes no boundary had (another program wrote there).
struct Holds {
    enum Kind { Start, End, Between, Foreign } kind = Start;
    std::uint64_t foreignAt = 0; // 0-based, the first foreign stretch
    std::uint64_t foreignLength = 0;
};
// Checks the stretches first: inside the image, and their data intact.
Result<Holds> What_Image_Holds(const Image& image, File& file, const std::vector<Step>& steps);
// Writes the state after the steps (or before them, `start`), window by window, and flushes.
Status Write_Steps(Image& image, File& file, const std::vector<Step>& steps, bool start);

// The image's size in bytes, 0 when it cannot be known.
std::uint64_t Image_Size(const Image& image);
// Reads `count` bytes of the image at 0-based `offset` (a short read is a failure).
Status Read_Image(const Image& image, std::uint64_t offset, std::uint8_t* into, std::size_t count);

// Checks that every stretch lies inside the image, and the record's data.
Status Check_Record(const Image& image, File& file, const Record& record);

std::string Entry_Text(const JournalEntry& entry);
// "posizioni A–B", 1-based.
std::string Stretch_Text(std::uint64_t offset, std::uint64_t length);
// The way out of a journal that cannot be used.
std::string Set_Aside_Command(const std::string& imagePath);

// Adds the parts of `record`'s stretches that no source of `layout` covers yet, from its old
// bytes.
void Add_Old_Bytes(Layout& layout, const Record& record);

// Opens the journal of a writable image for a change, making it when there is none.
Result<File> Open_For_Change(Image& image);

// The records after the last one that stands (done or pending), newest first, and that one.
struct Tail {
    std::vector<Record> undone; // newest first
    std::optional<Record> standing;
};
Result<Tail> Read_Tail(File& file);
// True when a save, undo or redo did not end.
bool Unfinished(const File& file, const Tail& tail);
// True when the image is as the journal left it.
Result<bool> Matches(const Image& image, File& file, const Tail& tail);
// Brings an unfinished save, undo or redo back. Gives the sentence for the user ("" when there
// was nothing to do) and whether it is resolved; an unresolved record is kept, never dropped.
struct Resolution {
    std::string told;
    bool resolved = true;
};
Result<Resolution> Resolve(Image& image, File& file, const Tail& tail);
// The warning for a journal that does not match its image (Matches false), saying why.
std::string Mismatch_Warning(const Image& image, File& file, const Tail& tail);

} // namespace vt::journal
