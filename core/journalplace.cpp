#include "journalplace.h"

#include "fileio.h"
#include "journal.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace journal {

namespace {

constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask

std::string State_Folder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/velmora-tinto";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/state/velmora-tinto";
}

// FNV-1a: a stable name for a path, not a secret.
std::string Path_Hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = 15; i >= 0; --i)
        out += kDigits[(h >> (4 * i)) & 0xF];
    return out;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool Folder_Writable(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

} // namespace

Status Journal_Failure(const std::string& path, int err) {
    return System_Failure("Registro dei salvataggi " + Quoted(path), err);
}

std::string Beside(const std::string& imagePath) {
    return imagePath + ".journal";
}

std::string In_State_Folder(const std::string& imagePath) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(imagePath, ec);
    if (ec)
        canonical = std::filesystem::absolute(imagePath, ec);
    return State_Folder() + "/" + Path_Hash(canonical.string()) + "-" +
           canonical.filename().string() + ".journal";
}

std::vector<std::string> Journal_Files(const std::string& imagePath) {
    std::vector<std::string> files;
    for (const std::string& journal : {Beside(imagePath), In_State_Folder(imagePath)}) {
        files.push_back(journal);
        files.push_back(journal + ".old");
    }
    return files;
}

Result<Opened> Open_Journal_File(const Image& image, bool create) {
    Opened file;
    file.path = Journal_Path(image.path());
    file.writable = image.writable();
    const bool exists = Exists(file.path);
    if (!exists && !(create && file.writable))
        return file;
    if (!exists) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file.path).parent_path(), ec);
    }
    const int flags = (file.writable ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(file.path.c_str(), flags, kNewFileMode);
    if (fd < 0 && exists && !create && (errno == EACCES || errno == EROFS)) {
        file.writable = false; // read what it says; changing it will fail with a reason
        fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0)
        return Journal_Failure(file.path, errno);
    if (fd <= STDERR_FILENO) { // only when a standard stream was closed
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = moved;
        if (moved < 0)
            return Journal_Failure(file.path, errno);
    }
    file.fd = fd;
    return file;
}

Status Set_Aside(const std::string& path) {
    if (::rename(path.c_str(), (path + ".old").c_str()) != 0 && errno != ENOENT)
        return Journal_Failure(path, errno);
    return Status::Ok();
}

} // namespace journal

std::string Journal_Path(const std::string& imagePath) {
    const std::string beside = journal::Beside(imagePath);
    const std::string inState = journal::In_State_Folder(imagePath);
    if (journal::Exists(beside))
        return beside;
    if (journal::Exists(inState))
        return inState;
    return journal::Folder_Writable(beside) ? beside : inState;
}

Status Remove_Journal(const std::string& imagePath) {
    for (const std::string& path :
         {journal::Beside(imagePath), journal::In_State_Folder(imagePath)})
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return System_Failure("Impossibile eliminare " + Quoted(path), errno);
    return Status::Ok();
}

} // namespace vt
