#pragma once

#include "status.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace vt {

// 1-based byte position in the image file as stored; the byte at p lies at file offset p - 1.
using ImagePos = std::int64_t;
using Bytes = std::vector<std::uint8_t>;

// The positions that `length` (> 0) bytes from the 0-based `offset` take, as messages show them:
// "<first>–<last>".
std::string Span_Text(std::uint64_t offset, std::uint64_t length);

enum class OpenMode {
    CreateIfMissing, // the window's behaviour: a missing path becomes a new empty file
    MustExist,       // the command-line tool's: a missing path is an error
};

enum class Access {
    ReadWrite, // exclusive lock: no other reader or writer while it is open
    ReadOnly,  // shared lock: other readers may look too, a writer may not; never writes
    Editor,    // the window's: ReadWrite, and readers may look between its saves
};

struct ReadResult {
    Bytes bytes;         // always `count` bytes; the part past the end of the file is zero
    std::size_t got = 0; // bytes really read from the file
    Status status;       // a failed read (no image open, I/O error) is not ok
};

// The span write lock of one save (Image::Hold_For_Save); let go when it goes.
class SaveHold {
  public:
    SaveHold() = default;
    SaveHold(const SaveHold&) = delete;
    SaveHold& operator=(const SaveHold&) = delete;
    SaveHold(SaveHold&& other) noexcept;
    SaveHold& operator=(SaveHold&& other) noexcept;
    ~SaveHold();

  private:
    friend class Image;
    explicit SaveHold(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// The one open image, locked (flock) while it is open: exclusively for writing, shared for reading.
// Its descriptor is never 0, 1 or 2, so a closed standard stream cannot end up writing into it.
//
// flock cannot tell the editor from a command-line writer, nor an idle editor from a save in
// flight, so open-file-description locks (fcntl F_OFD_*) say the rest:
// - the editor holds a read lock on one byte past anything an image holds (kEditorMark): only it
//   sets that lock, and only while it holds the flock;
// - every save holds a write lock over the image's bytes, [0, kEditorMark), for its whole span;
// - a reader that finds the flock taken may still read when it gets a read lock over those bytes
//   (no save in flight, none can start) and the mark is there (the holder is the editor); it keeps
//   that lock while it is open. Anything else is an in-use refusal.
// Where the file system has no such locks, the editor and saves do without them.
class Image {
  public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;
    ~Image();

    // Closes the open image first, then opens `path` and makes it the open image.
    // Fails with Failure::InUse when another process holds the image, Failure::ReadOnlyMedium
    // when writing is asked on a read-only file system.
    Status Open_Image(const std::string& path, OpenMode mode = OpenMode::CreateIfMissing,
                      Access access = Access::ReadWrite);
    // Does nothing when no image is open.
    void Close_Image();
    // Closes and opens path() again in the same mode and access.
    Status Reopen_Image();

    bool isOpen() const { return fd_ >= 0; }
    bool writable() const { return fd_ >= 0 && access_ != Access::ReadOnly; }
    // A read-only open beside the editor: what is read is the image as last saved.
    bool besideEditor() const { return fd_ >= 0 && besideEditor_; }
    const std::string& path() const { return path_; }
    // Size of the open file in bytes, or -1 when it cannot be told.
    std::int64_t size() const;
    // fstat of the open file (its owner, mode, device and inode); false when it cannot be told.
    bool Stat(struct ::stat& into) const;

    ReadResult Read_Bytes(ImagePos position, std::size_t count) const;
    // Writes the whole run with its first byte at `position`; a short write is a failure.
    Status Write_Bytes(ImagePos position, std::span<const std::uint8_t> run);
    // fsync: what was written is on disk when this returns ok.
    Status Flush();

    // Refuses writes outside the 0-based file offsets [begin, end): an image opened through a CUE
    // sheet keeps its audio tracks as they are. Open_Image lifts it; Reopen_Image keeps it.
    void Bound_Writes(std::uint64_t begin, std::uint64_t end);
    // Whether `count` bytes from the 0-based file offset `offset` lie inside those bounds.
    bool May_Write(std::uint64_t offset, std::uint64_t count) const {
        return offset >= writeBegin_ && offset <= writeEnd_ && count <= writeEnd_ - offset;
    }

    // Makes the open image's lock exclusive; false when another process holds a lock on it.
    bool Lock_Exclusive();
    // Keeps readers beside the editor off until the hold goes; waits up to `wait` for the ones
    // reading now. Fails when they are still reading then; an image that cannot take such locks
    // gets an empty hold.
    Result<SaveHold> Hold_For_Save(std::chrono::milliseconds wait = kSaveWait) const;
    static constexpr std::chrono::milliseconds kSaveWait{3000};

    // Reads exactly `count` bytes from the 0-based file offset `offset` into `into`; safe from
    // several threads at once. A file that ends first is a failure.
    Status Read_Block(std::uint64_t offset, std::uint8_t* into, std::size_t count) const;
    // Tells the system that the image is about to be read from start to end.
    void Expect_Sequential_Reads() const;

  private:
    int fd_ = -1;
    std::string path_;
    OpenMode mode_ = OpenMode::CreateIfMissing;
    Access access_ = Access::ReadWrite;
    bool besideEditor_ = false;
    std::uint64_t writeBegin_ = 0;
    std::uint64_t writeEnd_ = UINT64_MAX;
};

} // namespace vt
