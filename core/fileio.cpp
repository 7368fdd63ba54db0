#include "fileio.h"

#include "faults.h"
#include "journalplace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

constexpr int kTempNameTries = 100;
constexpr int kMaxLinkHops = 40;      // as the system's own limit (ELOOP)
constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask

std::string Folder_Of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

Status Already_There(const std::string& path) {
    return Status::Fail(Quoted(path) + " esiste già: nulla è stato scritto");
}

Status Cannot_Create(const std::string& path, int err) {
    return System_Failure("Impossibile creare il file " + Quoted(path), err);
}

// link() refuses an existing name, so a file made meanwhile is not replaced either.
Status Link_Without_Replacing(const std::string& temp, const std::string& path) {
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return Status::Ok();
    }
    const int err = errno;
    if (err == EEXIST)
        return Already_There(path);
    if (err != EPERM && err != ENOTSUP && err != EXDEV && err != EMLINK)
        return Cannot_Create(path, err);
    if (Exists(path)) // a file system without hard links
        return Already_There(path);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return Cannot_Create(path, errno);
    return Status::Ok();
}

std::string Name_Of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<name>.tmp-<pid>-<n>": the writer's process id, or 0 for a name that is not such a file.
pid_t Writer_Of(const std::string& entry, const std::string& prefix) {
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    pid_t pid = 0;
    for (std::size_t i = prefix.size(); i < entry.size() && entry[i] != '-'; ++i) {
        if (entry[i] < '0' || entry[i] > '9' || pid > 1000000000)
            return 0;
        pid = pid * 10 + (entry[i] - '0');
    }
    return pid;
}

// Temporary files of `path` left by writers that were killed: their process is gone and nobody
// holds their lock. One still being written is never touched.
void Remove_Stale_Temps(const std::string& path) {
    const std::string prefix = Name_Of(path) + ".tmp-";
    DIR* dir = ::opendir(Folder_Of(path).c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = Writer_Of(entry->d_name, prefix);
        if (writer <= 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

void Keep_Standard_Streams_Open() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is `fd` itself, as the lower ones are open by now.
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

Status System_Failure(const std::string& sentence, int err) {
    return Status::Fail(sentence + ": " + System_Text(err));
}

std::string System_Text(int err) {
    char buffer[256];
    // GNU strerror_r: thread-safe, may return a static text instead of filling the buffer.
    return strerror_r(err, buffer, sizeof buffer);
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

Status Write_All(int fd, const void* data, std::size_t count) {
    const auto* at = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, at, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Status::Fail(System_Text(n < 0 ? errno : ENOSPC));
        at += n;
        count -= static_cast<std::size_t>(n);
    }
    return Status::Ok();
}

std::vector<KeptFile> Image_Files(const std::string& imagePath) {
    std::vector<KeptFile> files{{imagePath, "l'immagine " + Quoted(imagePath)}};
    for (std::string& journal : journal::Journal_Files(imagePath))
        files.push_back({std::move(journal), "il registro dei salvataggi dell'immagine"});
    return files;
}

namespace {

std::string Kind_Of(mode_t mode) {
    if (S_ISDIR(mode))
        return "è una cartella";
    if (S_ISFIFO(mode))
        return "è una FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "è un dispositivo";
    if (S_ISSOCK(mode))
        return "è un socket";
    return "non è un file regolare";
}

// The name a not yet existing file would have once made: its folder resolved.
std::string Canonical_New(const std::string& path) {
    char folder[PATH_MAX];
    if (!::realpath(Folder_Of(path).c_str(), folder))
        return path;
    return std::string(folder) + "/" + Name_Of(path);
}

bool Names_File(const std::string& target, const struct stat* info, const std::string& kept) {
    struct stat k {};
    if (::stat(kept.c_str(), &k) == 0)
        return info && info->st_dev == k.st_dev && info->st_ino == k.st_ino;
    // Not there yet (a journal not made so far): the names decide.
    return !info && Canonical_New(target) == Canonical_New(kept);
}

// The final target of `path`, links followed; "" with errno when it cannot be told.
std::string Follow_Links(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(at.c_str(), &info) != 0)
            return errno == ENOENT ? at : std::string();
        if (!S_ISLNK(info.st_mode))
            return at;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
        if (n < 0)
            return {};
        link.resize(std::size_t(n));
        at = !link.empty() && link[0] == '/' ? link : Folder_Of(at) + "/" + link;
    }
    errno = ELOOP;
    return {};
}

} // namespace

OutputTarget Check_Output(const std::string& path, std::span<const KeptFile> kept) {
    OutputTarget out;
    const auto refuse = [&](const std::string& why) {
        out.status = Status::Fail(Quoted(path) + " " + why + ": nulla è stato scritto");
        return out;
    };
    const auto cannot = [&](int err) {
        out.status = Cannot_Create(path, err);
        return out;
    };
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return cannot(errno);
    // Checked on what the name reaches, so that a link to a device (/proc/self/fd/1 too) counts.
    if (exists && !S_ISREG(info.st_mode)) {
        out.notAFile = true;
        return refuse(Kind_Of(info.st_mode));
    }
    out.path = exists ? path : Follow_Links(path);
    if (out.path.empty())
        return cannot(errno);
    if (exists) {
        // A regular file reached through links: the name to replace is the last link's target.
        const std::string final = Follow_Links(path);
        if (!final.empty())
            out.path = final;
    }
    for (const KeptFile& k : kept)
        if (Names_File(out.path, exists ? &info : nullptr, k.path)) {
            out.kept = &k;
            return refuse("sostituirebbe " + k.name);
        }
    return out;
}

namespace {

Status Write_Into_Place(const std::string& path, Existing existing, bool checked,
                        std::span<const KeptFile> kept,
                        const std::function<Status(int fd)>& writeContent) {
    if (existing == Existing::Keep && Exists(path))
        return Already_There(path);

    Remove_Stale_Temps(path);
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < kTempNameTries && fd < 0; ++attempt) {
        temp = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        do {
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Cannot_Create(path, errno);
    ::flock(fd, LOCK_EX); // tells a later cleaner that the file is still being written

    struct stat old {};
    if (existing == Existing::Replace && ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);

    Status written = writeContent(fd);
    errno = EIO;
    if (written && (Flush_Fails() || ::fsync(fd) != 0))
        written = Status::Fail(System_Text(errno));
    if (::close(fd) != 0 && written)
        written = Status::Fail(System_Text(errno));
    if (!written) {
        ::unlink(temp.c_str());
        return Status::Fail("Scrittura non riuscita del file " + Quoted(path) + ": " +
                            written.error);
    }
    // What the name holds may have changed while the content was made.
    if (checked)
        if (const OutputTarget again = Check_Output(path, kept); !again.status) {
            ::unlink(temp.c_str());
            return again.status;
        }

    Status placed = Status::Ok();
    if (existing == Existing::Keep)
        placed = Link_Without_Replacing(temp, path);
    else if (::rename(temp.c_str(), path.c_str()) != 0)
        placed = Cannot_Create(path, errno);
    if (!placed) {
        ::unlink(temp.c_str());
        return placed;
    }

    // The new name itself reaches the disk with the folder.
    const int dir = ::open(Folder_Of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int err = dir < 0 ? errno : 0;
    if (dir >= 0) {
        if (Flush_Fails())
            err = EIO;
        else if (::fsync(dir) != 0)
            err = errno;
        ::close(dir);
    }
    if (err != 0)
        return Status::Fail(
            "Il file " + Quoted(path) +
            " è stato scritto, ma la cartella non è stata salvata su disco: " + System_Text(err));
    return Status::Ok();
}

} // namespace

Status Write_File_Safely(const std::string& path, Existing existing, std::span<const KeptFile> kept,
                         const std::function<Status(int fd)>& writeContent) {
    const OutputTarget target = Check_Output(path, kept);
    if (!target.status)
        return target.status;
    return Write_Into_Place(target.path, existing, true, kept, writeContent);
}

Status Write_File_Safely(const std::string& path, Existing existing,
                         const std::function<Status(int fd)>& writeContent) {
    return Write_Into_Place(path, existing, false, {}, writeContent);
}

bool Same_File(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::int64_t Read_At(int fd, void* into, std::size_t count, std::uint64_t offset) {
    auto* at = static_cast<std::uint8_t*>(into);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, at + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    return std::int64_t(got);
}

Fd::~Fd() {
    if (fd_ >= 0)
        ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int Open_Without_Waiting(const std::string& path, int flags, unsigned mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(flags & O_NONBLOCK)) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return -1;
        }
    }
    return fd;
}

InputFile Open_Input(const std::string& path) {
    InputFile in{Fd(Open_Without_Waiting(path, O_RDONLY))};
    struct stat st {};
    if (in.fd.get() < 0) {
        in.fault = InputFile::Fault::CannotOpen;
        in.error = errno;
    } else if (::fstat(in.fd.get(), &st) != 0) {
        in.fault = InputFile::Fault::CannotStat;
        in.error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        in.fault = InputFile::Fault::NotAFile;
    } else {
        in.size = std::uint64_t(st.st_size);
    }
    return in;
}

Result<std::vector<std::uint8_t>> Read_Small_File(const std::string& path, std::size_t maxBytes,
                                                  const std::string& what) {
    const InputFile in = Open_Input(path);
    if (in.fault == InputFile::Fault::CannotOpen)
        return System_Failure("Impossibile aprire " + what + " " + Quoted(path), in.error);
    if (in.fault == InputFile::Fault::CannotStat)
        return System_Failure("Impossibile leggere " + what + " " + Quoted(path), in.error);
    if (in.fault == InputFile::Fault::NotAFile)
        return Status::Fail(Quoted(path) + " non è un file");
    std::vector<std::uint8_t> bytes;
    Status failed;
    char chunk[1 << 16];
    while (failed.ok) {
        const ssize_t n = ::read(in.fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = System_Failure("Impossibile leggere " + what + " " + Quoted(path), errno);
        if (n <= 0)
            break;
        if (bytes.size() + std::size_t(n) > maxBytes)
            failed = Status::Fail(Quoted(path) + " è troppo grande (più di " +
                                  std::to_string(maxBytes) + " byte)");
        else
            bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (!failed)
        return failed;
    return bytes;
}

} // namespace vt
