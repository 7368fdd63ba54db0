#include "image.h"

#include "faults.h"
#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

std::string Span_Text(std::uint64_t offset, std::uint64_t length) {
    return std::to_string(offset + 1) + "–" + std::to_string(offset + length);
}

namespace {

constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask

// The editor's mark: a byte offset no image reaches and nothing ever writes. The image's bytes,
// for the locks of saves and readers, are everything before it.
constexpr off_t kEditorMark = off_t(1) << 62;
constexpr auto kSavePoll = std::chrono::milliseconds(5);

// An open-file-description lock of `type` (F_RDLCK, F_WRLCK, F_UNLCK) on [start, start + length);
// -1 with errno as fcntl left it.
int Ofd_Lock(int fd, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

bool Lock_Conflicts(int err) {
    return err == EAGAIN || err == EACCES;
}

// Someone else holds a lock on the editor's mark.
bool Editor_Mark_Held(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kEditorMark;
    probe.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// A reader that found the flock taken: it may read when no save is in flight and the holder is
// the editor. The read lock comes first, so that no save can start between the two checks.
bool Read_Beside_Editor(int fd) {
    if (Ofd_Lock(fd, F_RDLCK, 0, kEditorMark) != 0)
        return false;
    if (Editor_Mark_Held(fd))
        return true;
    Ofd_Lock(fd, F_UNLCK, 0, kEditorMark);
    return false;
}

std::string Position_Text(ImagePos position) {
    return std::to_string(position);
}

Status No_Image() {
    return Status::Fail("Nessuna immagine aperta");
}

Status Bad_Position(ImagePos position) {
    return Status::Fail("Posizione " + Position_Text(position) + " fuori dall'immagine");
}

// Errors of open() that mean "someone else has it".
bool Is_In_Use_Error(int err) {
    return err == ETXTBSY || err == EBUSY;
}

std::string In_Use_Text(const std::string& path, int err) {
    return Quoted(path) + " è in uso da un altro programma (" + System_Text(err) + ")";
}

} // namespace

SaveHold::SaveHold(SaveHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SaveHold& SaveHold::operator=(SaveHold&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
}

SaveHold::~SaveHold() {
    if (fd_ >= 0)
        Ofd_Lock(fd_, F_UNLCK, 0, kEditorMark);
}

Image::Image(Image&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), mode_(other.mode_),
      access_(other.access_), besideEditor_(other.besideEditor_), writeBegin_(other.writeBegin_),
      writeEnd_(other.writeEnd_) {}

Image& Image::operator=(Image&& other) noexcept {
    if (this != &other) {
        Close_Image();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        mode_ = other.mode_;
        access_ = other.access_;
        besideEditor_ = other.besideEditor_;
        writeBegin_ = other.writeBegin_;
        writeEnd_ = other.writeEnd_;
    }
    return *this;
}

Image::~Image() {
    Close_Image();
}

Status Image::Open_Image(const std::string& path, OpenMode mode, Access access) {
    const std::string target = path; // `path` may be path_ itself
    Close_Image();
    path_ = target;
    mode_ = mode;
    access_ = access;
    besideEditor_ = false;
    writeBegin_ = 0;
    writeEnd_ = UINT64_MAX;

    const bool writing = access != Access::ReadOnly;
    int flags = writing ? O_RDWR : O_RDONLY;
    if (writing && mode == OpenMode::CreateIfMissing)
        flags |= O_CREAT;
    int fd = Open_Without_Waiting(target, flags, kNewFileMode);
    if (fd < 0) {
        const int err = errno;
        if (err == EROFS)
            return Status::Fail(Quoted(target) + ": l'immagine è su un supporto di sola lettura",
                                Failure::ReadOnlyMedium);
        if (Is_In_Use_Error(err))
            return Status::Fail(In_Use_Text(target, err), Failure::InUse);
        return System_Failure("Impossibile aprire " + Quoted(target), err);
    }
    if (fd <= STDERR_FILENO) {
        // Only when a standard stream was closed: keep the image off it.
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        const int err = errno;
        ::close(fd);
        if (moved < 0)
            return System_Failure("Impossibile aprire " + Quoted(target), err);
        fd = moved;
    }

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::Fail("Impossibile aprire " + Quoted(target) + ": non è un file");
    }

    // The lock keeps a second editor off the same image, and writers off an image being read. A
    // file system without flock support still opens: the lock protects, it is not needed to edit.
    if (::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        if (writing || !Read_Beside_Editor(fd)) {
            ::close(fd);
            return Status::Fail(Quoted(target) + " è già aperto da un altro programma",
                                Failure::InUse);
        }
        besideEditor_ = true;
    }
    if (access == Access::Editor)
        Ofd_Lock(fd, F_RDLCK, kEditorMark, 1); // without it readers are refused, as before

    fd_ = fd;
    return Status::Ok();
}

void Image::Close_Image() {
    if (fd_ >= 0) {
        ::close(fd_); // releases the lock
        fd_ = -1;
    }
}

Status Image::Reopen_Image() {
    if (path_.empty())
        return Status::Fail("Nessuna immagine da riaprire");
    const std::uint64_t begin = writeBegin_, end = writeEnd_;
    const Status opened = Open_Image(path_, mode_, access_);
    Bound_Writes(begin, end);
    return opened;
}

std::int64_t Image::size() const {
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        return -1;
    return info.st_size;
}

bool Image::Stat(struct ::stat& into) const {
    return fd_ >= 0 && ::fstat(fd_, &into) == 0;
}

Status Image::Read_Block(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
    if (fd_ < 0)
        return No_Image();
    const std::int64_t got = vt::Read_At(fd_, into, count, offset);
    if (got < 0)
        return System_Failure("Lettura non riuscita al byte " + std::to_string(offset), errno);
    if (std::size_t(got) != count)
        return Status::Fail("L'immagine si è accorciata durante la verifica (byte " +
                            std::to_string(offset + std::uint64_t(got)) + ")");
    return Status::Ok();
}

void Image::Expect_Sequential_Reads() const {
#ifdef POSIX_FADV_SEQUENTIAL
    if (fd_ >= 0)
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

ReadResult Image::Read_Bytes(ImagePos position, std::size_t count) const {
    ReadResult result;
    result.bytes.assign(count, 0);
    if (fd_ < 0) {
        result.status = No_Image();
        return result;
    }
    if (position < 1) {
        result.status = Bad_Position(position);
        return result;
    }
    const off_t start = static_cast<off_t>(position) - 1;
    const bool fails = Read_Fails();
    const std::size_t wanted = Read_Is_Short() ? count / 2 : count;
    while (result.got < wanted) {
        ssize_t n = -1;
        errno = EIO;
        if (!fails)
            n = ::pread(fd_, result.bytes.data() + result.got, wanted - result.got,
                        start + static_cast<off_t>(result.got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            std::fill(result.bytes.begin(), result.bytes.end(), 0);
            result.got = 0;
            result.status = System_Failure(
                "Lettura non riuscita alla posizione " + Position_Text(position), err);
            return result;
        }
        if (n == 0)
            break; // end of file: the rest stays zero
        result.got += static_cast<std::size_t>(n);
    }
    return result;
}

Status Image::Write_Bytes(ImagePos position, std::span<const std::uint8_t> run) {
    if (fd_ < 0)
        return No_Image();
    if (access_ == Access::ReadOnly)
        return Status::Fail(Quoted(path_) + " è aperta in sola lettura");
    if (position < 1)
        return Bad_Position(position);
    if (!May_Write(std::uint64_t(position - 1), run.size()))
        return Status::Fail("Scrittura rifiutata alla posizione " + Position_Text(position) +
                            ": fuori dalla traccia dati");
    const off_t start = static_cast<off_t>(position) - 1;
    const bool fails = Write_Fails();
    std::size_t done = 0;
    while (done < run.size()) {
        ssize_t n = -1;
        errno = EIO;
        if (!fails)
            n = ::pwrite(fd_, run.data() + done, run.size() - done,
                         start + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return System_Failure(
                "Scrittura non riuscita alla posizione " + Position_Text(position), errno);
        if (n == 0)
            return Status::Fail("Scrittura incompleta alla posizione " + Position_Text(position) +
                                ": scritti " + std::to_string(done) + " byte su " +
                                std::to_string(run.size()));
        done += static_cast<std::size_t>(n);
    }
    return Status::Ok();
}

void Image::Bound_Writes(std::uint64_t begin, std::uint64_t end) {
    writeBegin_ = begin;
    writeEnd_ = std::max(begin, end);
}

bool Image::Lock_Exclusive() {
    return fd_ >= 0 && !besideEditor_ && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

Result<SaveHold> Image::Hold_For_Save(std::chrono::milliseconds wait) const {
    if (fd_ < 0)
        return No_Image();
    const auto until = std::chrono::steady_clock::now() + wait;
    while (Ofd_Lock(fd_, F_WRLCK, 0, kEditorMark) != 0) {
        if (!Lock_Conflicts(errno))
            return SaveHold(); // no such locks here: no reader can be beside us either
        if (std::chrono::steady_clock::now() >= until)
            return Status::Fail(Quoted(path_) +
                                " è in lettura da un altro programma; riprova tra poco");
        std::this_thread::sleep_for(kSavePoll);
    }
    return SaveHold(fd_);
}

Status Image::Flush() {
    if (fd_ < 0)
        return No_Image();
    errno = EIO;
    if (Flush_Fails() || ::fsync(fd_) != 0)
        return System_Failure("Impossibile salvare su disco " + Quoted(path_), errno);
    return Status::Ok();
}

} // namespace vt
