#include "journalplace.h"

#include "fileio.h"
#include "journal.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace journal {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kReadWrite = 0666;    // a new journal's bits, as far as the image has them
constexpr int kMakeTries = 3;          // another process may make the journal meanwhile
constexpr unsigned kMaxSetAside = 999; // copies of one journal kept aside
const char kStateName[] = "velmora-tinto";
const char kCli[] = "velmora-tinto-cli";

uid_t Me() {
    return ::geteuid();
}

std::string Folder_Of(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string File_Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The name with its symbolic links resolved when it is one; as given otherwise, so that messages
// keep the user's spelling.
std::string Resolved(const std::string& imagePath) {
    struct stat info {};
    if (::lstat(imagePath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return imagePath;
    char* real = ::realpath(imagePath.c_str(), nullptr);
    if (!real)
        return imagePath;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

std::string State_Folder_Path() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/" + kStateName;
    // A relative or missing HOME would put the folder wherever we happen to run.
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state/" + kStateName;
    return {};
}

// FNV-1a: a stable name for a path, not a secret.
std::string Hex(std::uint64_t value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int i = digits - 1; i >= 0; --i)
        out += kDigits[(value >> (4 * i)) & 0xF];
    return out;
}

std::string Path_Hash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return Hex(h, 16);
}

std::string Canonical(const std::string& imagePath) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(imagePath, ec);
    if (ec)
        canonical = std::filesystem::absolute(imagePath, ec);
    return canonical.string();
}

std::string Path_Name(const std::string& imagePath) {
    const std::string canonical = Canonical(imagePath);
    return Path_Hash(canonical) + "-" + File_Name(canonical) + ".journal";
}

std::string Identity_Name(const struct stat& image) {
    return "inode-" + Hex(std::uint64_t(image.st_dev), 16) + "-" +
           Hex(std::uint64_t(image.st_ino), 16) + ".journal";
}

std::string User_Name(uid_t uid) {
    struct passwd entry {
    }, *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string Group_Name(gid_t gid) {
    struct group entry {
    }, *found = nullptr;
    char buffer[1024];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// The state folder, open when it can be used.
struct StateFolder {
    std::string path;    // "" when there is none
    Fd fd;               // -1 when it cannot be used
    std::string problem; // why it cannot, for a save that needs it
};

// Makes every missing folder of `path`, each 0700.
int Make_Folders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            return 0;
    }
}

StateFolder Open_State_Folder(bool make) {
    StateFolder state;
    state.path = State_Folder_Path();
    if (state.path.empty()) {
        state.problem = "HOME e XDG_STATE_HOME non sono impostate";
        return state;
    }
    if (make)
        if (const int err = Make_Folders(state.path); err != 0) {
            state.problem = "impossibile creare " + Quoted(state.path) + ": " + System_Text(err);
            return state;
        }
    Fd fd(::open(state.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        state.problem = "impossibile aprire " + Quoted(state.path) + ": " + System_Text(errno);
        return state;
    }
    if (info.st_uid != Me()) {
        state.problem = "la cartella " + Quoted(state.path) + " è di un altro utente (" +
                        User_Name(info.st_uid) + ")";
        return state;
    }
    state.fd = std::move(fd);
    return state;
}

// A place a journal may be at: `name` inside the folder open at `dir` (or a path, with AT_FDCWD).
struct Place {
    int dir = AT_FDCWD;
    std::string name;
    std::string path; // as shown
};

Place Beside_Place(const std::string& imagePath) {
    const std::string path = Resolved(imagePath) + ".journal";
    return {AT_FDCWD, path, path};
}

Place State_Place(const StateFolder& state, const std::string& name) {
    return {state.fd.get(), name, state.path.empty() ? "" : state.path + "/" + name};
}

// Write bits of the journal that let in someone who cannot write the image.
mode_t Foreign_Writers(const struct stat& journal, const struct stat& image) {
    if (image.st_mode & S_IWOTH)
        return 0;
    mode_t foreign = journal.st_mode & S_IWOTH;
    if ((journal.st_mode & S_IWGRP) &&
        !(journal.st_gid == image.st_gid && (image.st_mode & S_IWGRP)))
        foreign |= S_IWGRP;
    return foreign;
}

// Why the file described by `journal` must not be used as the image's journal; "" when it may.
std::string Distrust(const struct stat& journal, const struct stat& image) {
    if (S_ISLNK(journal.st_mode))
        return "è un collegamento simbolico";
    if (!S_ISREG(journal.st_mode))
        return "non è un file regolare";
    if (journal.st_dev == image.st_dev && journal.st_ino == image.st_ino)
        return "è l'immagine stessa";
    if (journal.st_uid != Me() && journal.st_uid != image.st_uid && journal.st_uid != 0)
        return "è dell'utente " + User_Name(journal.st_uid);
    const mode_t foreign = Foreign_Writers(journal, image);
    if (foreign & S_IWOTH)
        return "lo può modificare chiunque";
    if (foreign & S_IWGRP)
        return "lo può modificare il gruppo " + Group_Name(journal.st_gid) +
               ", che non può modificare l'immagine";
    return {};
}

// How to get past a journal that is not used: set aside where that can be done, else a save
// without the journal.
std::string Way_Out(const Place& place, const struct stat& journal, const Image& image) {
    const std::string setAside = std::string("per metterlo da parte: ") + kCli + " history " +
                                 Quoted(image.path()) + " --set-aside";
    Fd own(place.dir == AT_FDCWD
               ? ::open(Folder_Of(place.name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
               : -1);
    const int dir = place.dir == AT_FDCWD ? own.get() : place.dir;
    struct stat folder {};
    std::string why;
    if (dir < 0 || ::fstat(dir, &folder) != 0 ||
        ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0)
        why = "la sua cartella non si può modificare";
    else if ((folder.st_mode & S_ISVTX) && Me() != 0 && Me() != journal.st_uid &&
             Me() != folder.st_uid)
        why = "è di un altro utente in una cartella condivisa";
    if (why.empty())
        return setAside;
    return "non si può mettere da parte (" + why +
           "): per salvare senza registro, usare --no-journal";
}

Status Not_Used(const Place& place, const std::string& why, const struct stat& journal,
                const Image& image) {
    return Status::Fail("Il registro dei salvataggi " + Quoted(place.path) + " non viene usato (" +
                        why + "); " + Way_Out(place, journal, image));
}

int Open_At(const Place& place, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(place.dir, place.name.c_str(),
                      flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Blocking again (a regular file never waited anyway) and off the standard descriptors, which
// are only free when a stream was closed.
Result<int> Settled(Fd fd, const std::string& path) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Journal_Failure(path, errno);
    if (fd.get() <= STDERR_FILENO) {
        Fd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
        if (moved.get() < 0)
            return Journal_Failure(path, errno);
        fd = std::move(moved);
    }
    return fd.release();
}

// The journal at `place`, or nullopt when there is none.
std::optional<Result<Opened>> Open_Existing(const Place& place, const Image& image,
                                            const struct stat& imageInfo, bool create) {
    if (place.path.empty())
        return std::nullopt;
    struct stat info {};
    if (::fstatat(place.dir, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return Result<Opened>(Journal_Failure(place.path, errno));
    }
    // Refused before opening: opening a device can already do something.
    if (const std::string why = Distrust(info, imageInfo); !why.empty())
        return Result<Opened>(Not_Used(place, why, info, image));

    Opened file;
    file.path = place.path;
    file.writable = image.writable();
    Fd fd(Open_At(place, file.writable ? O_RDWR : O_RDONLY));
    if (fd.get() < 0 && file.writable && !create && (errno == EACCES || errno == EROFS)) {
        file.writable = false; // read what it says; changing it will fail with a reason
        fd = Fd(Open_At(place, O_RDONLY));
    }
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        const int err = errno;
        if (err == ELOOP)
            return Result<Opened>(Not_Used(place, "è un collegamento simbolico", info, image));
        return Result<Opened>(Status::Fail(Journal_Failure(place.path, err).error + "; " +
                                           Way_Out(place, info, image)));
    }
    // What was opened may not be what was looked at.
    if (::fstat(fd.get(), &info) != 0)
        return Result<Opened>(Journal_Failure(place.path, errno));
    if (const std::string why = Distrust(info, imageInfo); !why.empty())
        return Result<Opened>(Not_Used(place, why, info, image));
    if (file.writable && Me() == 0 && info.st_uid != imageInfo.st_uid)
        // One made by root before: the owner's again. Root can use it either way; the next open
        // tries again.
        (void)Give_Image_Owner(fd.get(), image);
    auto settled = Settled(std::move(fd), file.path);
    if (!settled)
        return Result<Opened>(settled.status());
    file.fd = *settled;
    return Result<Opened>(std::move(file));
}

Status No_State_Folder(const Image& image, const std::string& why, const StateFolder& state) {
    return Status::Fail("Nessun posto per il registro dei salvataggi di " + Quoted(image.path()) +
                        ": " + why + " va nella cartella di stato, ma " + state.problem +
                        "; per salvare senza registro, usare --no-journal");
}

bool Folder_Writable(const std::string& file) {
    return ::faccessat(AT_FDCWD, Folder_Of(file).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Where a new journal of the image goes, as in the header's rules.
enum class NewPlace { Beside, Identity, Path };
NewPlace New_Place(const std::string& imagePath, const struct stat& imageInfo) {
    if (imageInfo.st_nlink > 1)
        return NewPlace::Identity;
    return Folder_Writable(Beside_Place(imagePath).path) ? NewPlace::Beside : NewPlace::Path;
}

// Makes the journal; nullopt when one appeared meanwhile.
std::optional<Result<Opened>> Make(const Image& image, const struct stat& imageInfo) {
    NewPlace where = New_Place(image.path(), imageInfo);
    for (;;) {
        StateFolder state;
        Place place = Beside_Place(image.path());
        if (where != NewPlace::Beside) {
            state = Open_State_Folder(true);
            if (state.fd.get() < 0)
                return Result<Opened>(No_State_Folder(
                    image,
                    where == NewPlace::Identity
                        ? "l'immagine ha più collegamenti fisici e il suo registro"
                        : "la cartella dell'immagine non si può modificare e il registro",
                    state));
            place = State_Place(state, where == NewPlace::Identity ? Identity_Name(imageInfo)
                                                                   : Path_Name(image.path()));
        }
        Fd fd(Open_At(place, O_RDWR | O_CREAT | O_EXCL, imageInfo.st_mode & kReadWrite));
        if (fd.get() < 0 && errno == EEXIST)
            return std::nullopt;
        if (fd.get() < 0 && where == NewPlace::Beside && (errno == EACCES || errno == EPERM)) {
            where = NewPlace::Path; // a folder that says it can be written, but will not
            continue;
        }
        if (fd.get() < 0)
            return Result<Opened>(Journal_Failure(place.path, errno));
        if (Status given = Give_Image_Owner(fd.get(), image); !given)
            return Result<Opened>(given);
        auto settled = Settled(std::move(fd), place.path);
        if (!settled)
            return Result<Opened>(settled.status());
        return Result<Opened>(Opened{*settled, place.path, true});
    }
}

// Gives `fd` the owner (as root) and the group of `like`, then takes off the write bits that
// would let in someone who cannot write `image`.
Status Give_Owner(int fd, const struct stat& like, const struct stat& image, mode_t bits) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Status::Fail(System_Text(errno));
    const uid_t owner = Me() == 0 ? like.st_uid : uid_t(-1);
    if ((owner != uid_t(-1) && owner != info.st_uid) || like.st_gid != info.st_gid)
        if (::fchown(fd, owner, like.st_gid) != 0 && owner != uid_t(-1))
            ::fchown(fd, uid_t(-1), like.st_gid); // a file system that keeps no owners
    if (::fstat(fd, &info) != 0)
        return Status::Fail(System_Text(errno));
    const mode_t now = info.st_mode & 07777;
    info.st_mode = (info.st_mode & S_IFMT) | bits;
    const mode_t wanted = bits & ~Foreign_Writers(info, image);
    if (wanted != now && ::fchmod(fd, wanted) != 0)
        return Status::Fail(System_Text(errno));
    return Status::Ok();
}

} // namespace

Status Journal_Failure(const std::string& path, int err) {
    return System_Failure("Registro dei salvataggi " + Quoted(path), err);
}

std::string Beside(const std::string& imagePath) {
    return Beside_Place(imagePath).path;
}

std::string In_State_Folder(const std::string& imagePath) {
    const std::string folder = State_Folder_Path();
    return folder.empty() ? "" : folder + "/" + Path_Name(imagePath);
}

std::string Of_Identity(const std::string& imagePath) {
    const std::string folder = State_Folder_Path();
    struct stat info {};
    if (folder.empty() || ::stat(imagePath.c_str(), &info) != 0)
        return {};
    return folder + "/" + Identity_Name(info);
}

Status Give_Image_Owner(int fd, const Image& image) {
    struct stat imageInfo {
    }, info{};
    if (!image.Stat(imageInfo) || ::fstat(fd, &info) != 0)
        return Journal_Failure(image.path() + ".journal", errno);
    return Give_Owner(fd, imageInfo, imageInfo, info.st_mode & 07777);
}

Status Keep_Owner(int fd, int journalFd) {
    struct stat old {};
    if (::fstat(journalFd, &old) != 0)
        return Status::Fail(System_Text(errno));
    // Nobody may write the new file who could not write the old one.
    return Give_Owner(fd, old, old, old.st_mode & 07777);
}

Result<Opened> Open_Journal_File(const Image& image, bool create) {
    struct stat imageInfo {};
    if (!image.Stat(imageInfo))
        return Status::Fail("Impossibile conoscere il file dell'immagine " + Quoted(image.path()) +
                            ": " + System_Text(errno));
    for (int attempt = 0; attempt < kMakeTries; ++attempt) {
        const StateFolder state = Open_State_Folder(false);
        const bool usable = state.fd.get() >= 0;
        const Place places[] = {
            Beside_Place(image.path()),
            usable ? State_Place(state, Identity_Name(imageInfo)) : Place{},
            usable ? State_Place(state, Path_Name(image.path())) : Place{},
        };
        for (const Place& place : places)
            if (auto found = Open_Existing(place, image, imageInfo, create))
                return std::move(*found);
        if (!create || !image.writable())
            return Opened{-1, Journal_Path(image.path()), image.writable()};
        if (auto made = Make(image, imageInfo))
            return std::move(*made);
    }
    return Journal_Failure(Journal_Path(image.path()), EEXIST);
}

std::vector<std::string> Journal_Files(const std::string& imagePath) {
    std::vector<std::string> journals = {Beside(imagePath)};
    if (const std::string asGiven = imagePath + ".journal"; asGiven != journals[0])
        journals.push_back(asGiven); // made through a link before journals followed links
    for (const std::string& inState : {Of_Identity(imagePath), In_State_Folder(imagePath)})
        if (!inState.empty())
            journals.push_back(inState);
    std::vector<std::string> files;
    for (const std::string& journal : journals) {
        files.push_back(journal);
        files.push_back(journal + ".old");
        const std::string name = File_Name(journal);
        const std::string prefix = name + ".old.";
        DIR* dir = ::opendir(Folder_Of(journal).c_str());
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string copy = entry->d_name;
            if (copy.size() > prefix.size() && copy.compare(0, prefix.size(), prefix) == 0 &&
                copy.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
                files.push_back(journal + copy.substr(name.size()));
        }
        ::closedir(dir);
    }
    return files;
}

Result<std::string> Set_Aside(const std::string& path) {
    for (unsigned n = 1; n <= kMaxSetAside; ++n) {
        const std::string aside = path + ".old" + (n == 1 ? "" : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        int err = errno;
        if (err == EINVAL) { // a file system without RENAME_NOREPLACE: a link cannot replace
            if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), 0) == 0) {
                if (::unlink(path.c_str()) == 0)
                    return aside;
                err = errno;
                ::unlink(aside.c_str());
            } else {
                err = errno;
            }
        }
        if (err == EEXIST)
            continue;
        if (err == ENOENT)
            return std::string();
        if (err == EPERM || err == EACCES)
            return Status::Fail(Journal_Failure(path, err).error +
                                "; non si può mettere da parte: per salvare senza registro, "
                                "usare --no-journal");
        return Journal_Failure(path, err);
    }
    return Status::Fail("Registro dei salvataggi " + Quoted(path) +
                        ": troppe copie messe da parte, nessuna nuova");
}

} // namespace journal

std::string Journal_Path(const std::string& imagePath) {
    using namespace journal;
    struct stat imageInfo {
    }, info{};
    const bool known = ::stat(imagePath.c_str(), &imageInfo) == 0;
    const StateFolder state = Open_State_Folder(false);
    std::vector<std::string> found = {Beside(imagePath)};
    if (state.fd.get() >= 0) {
        if (known)
            found.push_back(State_Place(state, Identity_Name(imageInfo)).path);
        found.push_back(State_Place(state, Path_Name(imagePath)).path);
    }
    for (const std::string& path : found)
        if (::lstat(path.c_str(), &info) == 0)
            return path;
    if (!known)
        return found[0];
    switch (New_Place(imagePath, imageInfo)) {
    case NewPlace::Beside:
        return found[0];
    case NewPlace::Identity:
        return Of_Identity(imagePath);
    case NewPlace::Path:
        break;
    }
    return In_State_Folder(imagePath);
}

Status Remove_Journal(const std::string& imagePath) {
    // Those of the file now at `imagePath`: an identity journal of a file it replaced still
    // belongs to that file's other names.
    for (const std::string& path : {journal::Beside(imagePath), journal::Of_Identity(imagePath),
                                    journal::In_State_Folder(imagePath)})
        if (!path.empty() && ::unlink(path.c_str()) != 0 && errno != ENOENT)
            return System_Failure("Impossibile eliminare " + Quoted(path), errno);
    return Status::Ok();
}

} // namespace vt
