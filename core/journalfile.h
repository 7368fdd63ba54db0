#pragma once
// The journal's file format, shared by the save transaction and the journal's readers.
//
// Header (64 bytes): magic "VTJRNL01", the image's size (u64), the id of the first record (u64),
// the base's length in bytes (u64), a checksum of those 32 bytes (u32), zeros.
// Base: runs {offset u64, length u32, bytes}: what positions held before their first save.
// Records, appended: head {magic u32, payload length u32, state u8, 3 zeros}, payload {id u64,
// time i64, list u8, team i32, what length u16, what, range count u32, ranges {offset u64,
// length u32, old bytes, new bytes}}, tail {checksum of the payload u32, payload length u32,
// magic u32}. The tail lets an open find the last record from the end of the file; the state
// byte is rewritten in place, so the checksum leaves it out. All numbers little-endian.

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

// One stretch of the image a record changes; offsets are 0-based file offsets.
struct Range {
    std::uint64_t offset = 0;
    Bytes oldBytes;
    Bytes newBytes;
};

struct Record {
    std::uint64_t start = 0; // file offset of the head
    std::uint64_t end = 0;   // one past the tail
    State state = State::Pending;
    JournalEntry entry;
    std::vector<Range> ranges;
};

// An open journal file. Writes are only made while the image is held exclusively.
class File {
  public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    // Opens the journal of `image`; nullopt when there is none and `create` is false. A new
    // journal starts empty for the image's current size.
    static Result<std::optional<File>> Open(const Image& image, bool create);

    const std::string& path() const { return path_; }
    std::uint64_t imageSize() const { return imageSize_; }
    std::uint64_t firstId() const { return firstId_; }

    // The last intact record, or nullopt. A torn one after it is noted (torn()).
    Result<std::optional<Record>> Last();
    // The record ending where `next` starts, or nullopt at the first.
    Result<std::optional<Record>> Before(const Record& next);
    // Every intact record, oldest first.
    Result<std::vector<Record>> All();
    bool torn() const { return tornFrom_.has_value(); }
    // Drops a torn end, flushed.
    Status Drop_Torn();

    // Appends a record (its start and end are set), not flushed.
    Status Append(Record& record);
    Status Set_State(Record& record, State state);
    // Set_State, then flushed: a step of a save, with the steps that tests may end a save at
    // on either side of the flush.
    Status Commit_State(Record& record, State state);
    // Cuts the journal off at `offset` (a record's start), flushed.
    Status Truncate(std::uint64_t offset);
    Status Set_Image_Size(std::uint64_t size);
    Status Flush();
    // The base, as runs by offset.
    Result<std::map<std::uint64_t, Bytes>> Base();
    // Rewrites the journal with the records before `keepFrom` folded into the base.
    Status Fold(const std::vector<Record>& records, std::size_t keepFrom);

  private:
    Status Read_At(std::uint64_t offset, void* into, std::size_t count);
    Result<std::optional<Record>> Read_Ending_At(std::uint64_t end);
    Status Load_Header();
    Status Write_New_Header();

    int fd_ = -1;
    std::string path_;
    std::uint64_t imageSize_ = 0;
    std::uint64_t firstId_ = 1;
    std::uint64_t baseLength_ = 0;
    std::uint64_t size_ = 0; // of the file
    std::optional<std::uint64_t> tornFrom_;
    bool writable_ = false;
};

// Image bytes at a range, compared with what the record says was there.
enum class Holds { Old, New, Neither };
// Writes still to come, in order, as (offset, bytes): what the image will hold by then.
using Overlay = std::vector<std::pair<std::uint64_t, Bytes>>;
Result<Holds> What_Image_Holds(const Image& image, const std::vector<Range>& ranges,
                               const Overlay* overlay = nullptr);
// Writes one side of the ranges and flushes; each range with one write.
Status Write_Side(Image& image, const std::vector<Range>& ranges, bool newSide);

std::string Entry_Text(const JournalEntry& entry);

// Adds the parts of `bytes` at `offset` that no run of `runs` covers yet.
void Add_Uncovered(std::map<std::uint64_t, Bytes>& runs, std::uint64_t offset, const Bytes& bytes);

// Opens the journal of a writable image for a change, making it when there is none.
Result<File> Open_For_Change(Image& image);

// The records after the last one that stands (done or pending), newest first, and that one.
struct Tail {
    std::vector<Record> undone; // newest first
    std::optional<Record> standing;
};
Result<Tail> Read_Tail(File& file);
// True when a save, undo or redo did not end.
bool Unfinished(const Tail& tail);
// True when the image is as the journal left it.
Result<bool> Matches(const Image& image, File& file, const Tail& tail);
// Brings an unfinished save, undo or redo back; the sentence for the user, or "".
Result<std::string> Resolve(Image& image, File& file, const Tail& tail);

} // namespace vt::journal
