#pragma once

#include "status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace vt {

// Gives each closed standard descriptor /dev/null, opened so that it is of no use the wrong way
// round (0 write-only, 1 and 2 read-only): writes to a closed stdout still fail, and no file the
// program opens later lands on 0, 1 or 2. Call first thing in main().
void Keep_Standard_Streams_Open();
// The system's text for an errno value.
std::string System_Text(int err);
// A failure that says what failed, then the system's reason: "<sentence>: <system text>".
Status System_Failure(const std::string& sentence, int err);
// A path as shown in messages.
std::string Quoted(const std::string& path);
// Whether both paths name one existing file (through links too).
bool Same_File(const std::string& a, const std::string& b);
// Reads `count` bytes from the 0-based `offset` (retrying short reads and EINTR): how many were
// read, fewer only where the file ends, or -1 with errno set.
std::int64_t Read_At(int fd, void* into, std::size_t count, std::uint64_t offset);
// Writes all `count` bytes (retrying short writes and EINTR); a write that makes no progress fails.
Status Write_All(int fd, const void* data, std::size_t count);

// open(2) of `path` with O_CLOEXEC and O_NOCTTY added that never waits on a pipe or device picked
// by mistake; on a regular file the descriptor blocks as usual again. -1 with errno on failure.
// Callers still refuse what is not a regular file.
int Open_Without_Waiting(const std::string& path, int flags, unsigned mode = 0);

// The whole of a small file; one larger than `maxBytes` is refused. `what` names it in failures
// ("la patch"), which tell a file that cannot be opened or read from one that is no file.
Result<std::vector<std::uint8_t>> Read_Small_File(const std::string& path, std::size_t maxBytes,
                                                  const std::string& what);

// An open descriptor, closed when this goes; -1 holds none. A move takes it over; one moved
// onto closes what it held first.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// A file opened for reading with Open_Without_Waiting and found to be a regular file, or why not:
// `fault` (open(2) or fstat(2) failed with `error`, or it is no regular file). Callers word it.
struct InputFile {
    enum class Fault { None, CannotOpen, CannotStat, NotAFile };
    Fd fd;
    std::uint64_t size = 0; // bytes when it was opened
    Fault fault = Fault::None;
    int error = 0;
};
InputFile Open_Input(const std::string& path);

enum class Existing { Replace, Keep };

// A file no output may take the place of, and how a refusal names it ("l'immagine").
struct KeptFile {
    std::string path;
    std::string name;
};
// The image at `imagePath` and every file that is or may become its journal (set-aside copies
// included): what the outputs of a command on that image must leave alone.
std::vector<KeptFile> Image_Files(const std::string& imagePath);

// Where a write to `path` lands. Links are followed to their final target, which is replaced
// while the links stay links; a target that does not exist yet (a dangling link's) is created.
struct OutputTarget {
    Status status;                  // a refusal says why; nothing may be written then
    std::string path;               // the final target
    const KeptFile* kept = nullptr; // refused: the target is this file
    bool notAFile = false;          // refused: the target exists and is no regular file
};
OutputTarget Check_Output(const std::string& path, std::span<const KeptFile> kept);

// Writes a whole file under a temporary name beside the final target of `path` (Check_Output,
// which refuses first), flushes it, then puts it in place, so a failure never leaves a
// half-written file where a good one was. With Existing::Keep an existing target is never
// replaced (even one made meanwhile). A replaced file keeps its permission bits.
Status Write_File_Safely(const std::string& path, Existing existing, std::span<const KeptFile> kept,
                         const std::function<Status(int fd)>& writeContent);
// The journal's own rewrite: the name itself is replaced, never followed, and nothing is refused.
Status Write_File_Safely(const std::string& path, Existing existing,
                         const std::function<Status(int fd)>& writeContent);

} // namespace vt
