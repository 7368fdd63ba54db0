#include "journal.h"

#include "faults.h"
#include "fileio.h"
#include "journalfile.h"
#include "sector.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace journal {

namespace {

constexpr std::array<char, 8> kMagic{'V', 'T', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kHeaderChecked = 32;       // bytes the header's checksum covers
constexpr std::uint32_t kHeadMagic = 0x31525456; // "VTR1"
constexpr std::uint32_t kTailMagic = 0x45525456; // "VTRE"
constexpr std::size_t kHeadBytes = 12;
constexpr std::size_t kTailBytes = 12;
constexpr std::size_t kStateOffset = 8; // into the head
constexpr std::size_t kMaxPayload = std::size_t(1) << 31;
constexpr mode_t kNewFileMode = 0666; // narrowed by the user's umask

void Put_U(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

std::uint64_t Get_U(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

// Reads payload fields in order; any read past the end marks the payload as bad.
class Reader {
  public:
    Reader(const Bytes& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
    std::uint64_t U(int n) {
        if (!Has(std::size_t(n)))
            return 0;
        const std::uint64_t v = Get_U(bytes_.data() + at_, n);
        at_ += std::size_t(n);
        return v;
    }
    Bytes Take(std::size_t n) {
        if (!Has(n))
            return {};
        Bytes out(bytes_.begin() + std::ptrdiff_t(at_), bytes_.begin() + std::ptrdiff_t(at_ + n));
        at_ += n;
        return out;
    }
    bool ok() const { return ok_; }
    std::size_t at() const { return at_; }

  private:
    bool Has(std::size_t n) {
        ok_ = ok_ && at_ + n <= bytes_.size();
        return ok_;
    }
    const Bytes& bytes_;
    std::size_t at_;
    bool ok_ = true;
};

Bytes Payload_Of(const Record& r) {
    Bytes p;
    Put_U(p, r.entry.id, 8);
    Put_U(p, std::uint64_t(r.entry.time), 8);
    Put_U(p, std::uint64_t(r.entry.list), 1);
    Put_U(p, std::uint64_t(std::uint32_t(r.entry.team)), 4);
    const std::string what = r.entry.what.substr(0, 0xFFFF);
    Put_U(p, what.size(), 2);
    p.insert(p.end(), what.begin(), what.end());
    Put_U(p, r.ranges.size(), 4);
    for (const Range& range : r.ranges) {
        Put_U(p, range.offset, 8);
        Put_U(p, range.newBytes.size(), 4);
        p.insert(p.end(), range.oldBytes.begin(), range.oldBytes.end());
        p.insert(p.end(), range.newBytes.begin(), range.newBytes.end());
    }
    return p;
}

bool Parse_Payload(const Bytes& bytes, std::size_t from, Record& r) {
    Reader in(bytes, from);
    r.entry.id = in.U(8);
    r.entry.time = std::int64_t(in.U(8));
    r.entry.list = int(in.U(1));
    r.entry.team = int(std::int32_t(std::uint32_t(in.U(4))));
    const std::size_t whatLength = std::size_t(in.U(2));
    const Bytes what = in.Take(whatLength);
    r.entry.what.assign(what.begin(), what.end());
    const std::uint64_t count = in.U(4);
    for (std::uint64_t i = 0; i < count && in.ok(); ++i) {
        Range range;
        range.offset = in.U(8);
        const std::size_t length = std::size_t(in.U(4));
        range.oldBytes = in.Take(length);
        range.newBytes = in.Take(length);
        r.ranges.push_back(std::move(range));
    }
    return in.ok();
}

std::uint32_t Checksum(std::span<const std::uint8_t> bytes) {
    return Edc(bytes);
}

Status Journal_Failure(const std::string& path, int err) {
    return System_Failure("Registro dei salvataggi " + Quoted(path), err);
}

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

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool Folder_Writable(const std::string& file) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

} // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      imageSize_(other.imageSize_), firstId_(other.firstId_), baseLength_(other.baseLength_),
      size_(other.size_), tornFrom_(other.tornFrom_), writable_(other.writable_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        imageSize_ = other.imageSize_;
        firstId_ = other.firstId_;
        baseLength_ = other.baseLength_;
        size_ = other.size_;
        tornFrom_ = other.tornFrom_;
        writable_ = other.writable_;
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0)
        ::close(fd_);
}

Result<std::optional<File>> File::Open(const Image& image, bool create) {
    File file;
    file.path_ = Journal_Path(image.path());
    file.writable_ = image.writable();
    const bool exists = Exists(file.path_);
    if (!exists && !(create && file.writable_))
        return std::optional<File>();
    if (!exists) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file.path_).parent_path(), ec);
    }
    const int flags = (file.writable_ ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
    file.fd_ = ::open(file.path_.c_str(), flags, kNewFileMode);
    if (file.fd_ < 0 && exists && !create && (errno == EACCES || errno == EROFS)) {
        file.writable_ = false; // read what it says; changing it will fail with a reason
        file.fd_ = ::open(file.path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    }
    if (file.fd_ < 0)
        return Journal_Failure(file.path_, errno);
    if (file.fd_ <= STDERR_FILENO) { // only when a standard stream was closed
        const int moved = ::fcntl(file.fd_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(file.fd_);
        file.fd_ = moved;
        if (moved < 0)
            return Journal_Failure(file.path_, errno);
    }
    struct stat info {};
    if (::fstat(file.fd_, &info) != 0)
        return Journal_Failure(file.path_, errno);
    file.size_ = std::uint64_t(info.st_size);
    if (file.size_ == 0) {
        if (!file.writable_)
            return std::optional<File>();
        file.imageSize_ = std::uint64_t(std::max<std::int64_t>(image.size(), 0));
        if (Status made = file.Write_New_Header(); !made)
            return made;
    } else if (Status loaded = file.Load_Header(); !loaded) {
        return loaded;
    }
    return std::optional<File>(std::move(file));
}

Status File::Read_At(std::uint64_t offset, void* into, std::size_t count) {
    const std::int64_t got = vt::Read_At(fd_, into, count, offset);
    if (got < 0)
        return Journal_Failure(path_, errno);
    if (std::size_t(got) != count)
        return Status::Fail("Registro dei salvataggi " + Quoted(path_) + " troncato");
    return Status::Ok();
}

Status File::Load_Header() {
    std::array<std::uint8_t, kHeaderBytes> h{};
    if (size_ < kHeaderBytes)
        return Status::Fail("Registro dei salvataggi " + Quoted(path_) + " non valido");
    if (Status read = Read_At(0, h.data(), h.size()); !read)
        return read;
    if (!std::equal(kMagic.begin(), kMagic.end(), h.begin()) ||
        Get_U(h.data() + kHeaderChecked, 4) != Checksum(std::span(h).first(kHeaderChecked)))
        return Status::Fail("Registro dei salvataggi " + Quoted(path_) + " non valido");
    imageSize_ = Get_U(h.data() + 8, 8);
    firstId_ = Get_U(h.data() + 16, 8);
    baseLength_ = Get_U(h.data() + 24, 8);
    if (kHeaderBytes + baseLength_ > size_)
        return Status::Fail("Registro dei salvataggi " + Quoted(path_) + " non valido");
    return Status::Ok();
}

namespace {

Bytes Header_Bytes(std::uint64_t imageSize, std::uint64_t firstId, std::uint64_t baseLength) {
    Bytes h(kMagic.begin(), kMagic.end());
    Put_U(h, imageSize, 8);
    Put_U(h, firstId, 8);
    Put_U(h, baseLength, 8);
    Put_U(h, Checksum(h), 4);
    h.resize(kHeaderBytes, 0);
    return h;
}

Status Write_All_At(int fd, const Bytes& bytes, std::uint64_t offset, const std::string& path) {
    if (Write_Fails())
        return Journal_Failure(path, EIO);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Journal_Failure(path, n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    return Status::Ok();
}

} // namespace

Status File::Write_New_Header() {
    if (Status written = Write_All_At(fd_, Header_Bytes(imageSize_, firstId_, 0), 0, path_);
        !written)
        return written;
    if (::ftruncate(fd_, off_t(kHeaderBytes)) != 0)
        return Journal_Failure(path_, errno);
    size_ = kHeaderBytes;
    baseLength_ = 0;
    return Flush();
}

Status File::Set_Image_Size(std::uint64_t size) {
    imageSize_ = size;
    Bytes h = Header_Bytes(imageSize_, firstId_, baseLength_);
    h.resize(kHeaderChecked + 4);
    return Write_All_At(fd_, h, 0, path_);
}

Status File::Flush() {
    errno = EIO;
    if (Flush_Fails() || ::fsync(fd_) != 0)
        return Journal_Failure(path_, errno);
    return Status::Ok();
}

Result<std::optional<Record>> File::Read_Ending_At(std::uint64_t end) {
    const std::uint64_t first = kHeaderBytes + baseLength_;
    if (end < first + kHeadBytes + kTailBytes)
        return std::optional<Record>();
    std::array<std::uint8_t, kTailBytes> tail{};
    if (Status read = Read_At(end - kTailBytes, tail.data(), tail.size()); !read)
        return read;
    const std::uint64_t length = Get_U(tail.data() + 4, 4);
    if (Get_U(tail.data() + 8, 4) != kTailMagic || length > kMaxPayload ||
        length + kHeadBytes + kTailBytes > end - first)
        return Status::Fail("torn");
    const std::uint64_t start = end - kTailBytes - length - kHeadBytes;
    Bytes bytes(std::size_t(kHeadBytes + length));
    if (Status read = Read_At(start, bytes.data(), bytes.size()); !read)
        return read;
    if (Get_U(bytes.data(), 4) != kHeadMagic || Get_U(bytes.data() + 4, 4) != length ||
        Get_U(tail.data(), 4) != Checksum(std::span(bytes).subspan(kHeadBytes)))
        return Status::Fail("torn");
    Record r;
    r.start = start;
    r.end = end;
    r.state = State(bytes[kStateOffset]);
    if (!Parse_Payload(bytes, kHeadBytes, r))
        return Status::Fail("torn");
    return std::optional<Record>(std::move(r));
}

Result<std::vector<Record>> File::All() {
    std::vector<Record> records;
    std::uint64_t at = kHeaderBytes + baseLength_;
    while (at + kHeadBytes + kTailBytes <= size_) {
        std::array<std::uint8_t, kHeadBytes> head{};
        if (Status read = Read_At(at, head.data(), head.size()); !read)
            return read;
        const std::uint64_t length = Get_U(head.data() + 4, 4);
        if (Get_U(head.data(), 4) != kHeadMagic || length > kMaxPayload ||
            at + kHeadBytes + length + kTailBytes > size_)
            break;
        auto record = Read_Ending_At(at + kHeadBytes + length + kTailBytes);
        if (!record || !record->has_value())
            break;
        records.push_back(std::move(**record));
        at = records.back().end;
    }
    if (at != size_) {
        // A record cut short by a crash can only be the last one; an intact record after the
        // break means the journal is damaged in the middle, and what follows cannot be trusted.
        if (auto last = Read_Ending_At(size_); last && last->has_value())
            return Status::Fail("Registro dei salvataggi " + Quoted(path_) + " danneggiato");
        tornFrom_ = at;
    }
    return records;
}

Result<std::optional<Record>> File::Last() {
    tornFrom_.reset();
    auto last = Read_Ending_At(size_);
    if (last)
        return last;
    if (last.error() != "torn")
        return last.status();
    // The end is torn: find the last intact record from the start.
    auto all = All();
    if (!all)
        return all.status();
    if (all->empty())
        return std::optional<Record>();
    return std::optional<Record>(all->back());
}

Result<std::optional<Record>> File::Before(const Record& next) {
    auto before = Read_Ending_At(next.start);
    if (!before && before.error() == "torn")
        return Status::Fail("Registro dei salvataggi " + Quoted(path_) + " danneggiato");
    return before;
}

Status File::Drop_Torn() {
    if (!tornFrom_ || !writable_)
        return Status::Ok();
    const std::uint64_t at = *tornFrom_;
    tornFrom_.reset();
    return Truncate(at);
}

Status File::Append(Record& record) {
    const Bytes payload = Payload_Of(record);
    Bytes bytes;
    Put_U(bytes, kHeadMagic, 4);
    Put_U(bytes, payload.size(), 4);
    Put_U(bytes, std::uint64_t(record.state), 1);
    Put_U(bytes, 0, 3);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    Put_U(bytes, Checksum(payload), 4);
    Put_U(bytes, payload.size(), 4);
    Put_U(bytes, kTailMagic, 4);
    record.start = size_;
    record.end = size_ + bytes.size();
    if (Status written = Write_All_At(fd_, bytes, size_, path_); !written)
        return written;
    size_ = record.end;
    return Status::Ok();
}

Status File::Set_State(Record& record, State state) {
    if (Status written =
            Write_All_At(fd_, Bytes{std::uint8_t(state)}, record.start + kStateOffset, path_);
        !written)
        return written;
    record.state = state;
    return Status::Ok();
}

Status File::Commit_State(Record& record, State state) {
    if (Status marked = Set_State(record, state); !marked)
        return marked;
    Save_Step();
    if (Status flushed = Flush(); !flushed)
        return flushed;
    Save_Step();
    return Status::Ok();
}

Status File::Truncate(std::uint64_t offset) {
    if (::ftruncate(fd_, off_t(offset)) != 0)
        return Journal_Failure(path_, errno);
    size_ = offset;
    return Flush();
}

Result<std::map<std::uint64_t, Bytes>> File::Base() {
    std::map<std::uint64_t, Bytes> base;
    Bytes bytes(static_cast<std::size_t>(baseLength_));
    if (Status read = Read_At(kHeaderBytes, bytes.data(), bytes.size()); !read)
        return read;
    Reader in(bytes, 0);
    while (in.ok() && in.at() < bytes.size()) {
        const std::uint64_t offset = in.U(8);
        const std::size_t length = std::size_t(in.U(4));
        Bytes run = in.Take(length);
        if (in.ok())
            base.emplace(offset, std::move(run));
    }
    return base;
}

namespace {

// Adds the parts of `bytes` at `offset` that no run of `runs` covers yet.
void Add_Uncovered(std::map<std::uint64_t, Bytes>& runs, std::uint64_t offset, const Bytes& bytes) {
    std::uint64_t at = offset;
    const std::uint64_t end = offset + bytes.size();
    while (at < end) {
        auto next = runs.upper_bound(at);
        if (next != runs.begin()) {
            const auto prev = std::prev(next);
            if (prev->first + prev->second.size() > at) { // covered: skip to its end
                at = prev->first + prev->second.size();
                continue;
            }
        }
        const std::uint64_t stop = next == runs.end() ? end : std::min(end, next->first);
        runs.emplace(at, Bytes(bytes.begin() + std::ptrdiff_t(at - offset),
                               bytes.begin() + std::ptrdiff_t(stop - offset)));
        at = stop;
    }
}

} // namespace

Status File::Fold(const std::vector<Record>& records, std::size_t keepFrom) {
    auto base = Base();
    if (!base)
        return base.status();
    std::map<std::uint64_t, Bytes> folded = std::move(base).value();
    for (std::size_t i = 0; i < keepFrom && i < records.size(); ++i)
        for (const Range& range : records[i].ranges)
            Add_Uncovered(folded, range.offset, range.oldBytes);
    Bytes baseBytes;
    for (const auto& [offset, run] : folded) {
        Put_U(baseBytes, offset, 8);
        Put_U(baseBytes, run.size(), 4);
        baseBytes.insert(baseBytes.end(), run.begin(), run.end());
    }
    const std::uint64_t newFirst =
        keepFrom < records.size() ? records[keepFrom].entry.id : firstId_ + records.size();
    Bytes content = Header_Bytes(imageSize_, newFirst, baseBytes.size());
    content.insert(content.end(), baseBytes.begin(), baseBytes.end());
    const std::uint64_t keptFrom = keepFrom < records.size() ? records[keepFrom].start : size_;
    Bytes kept(std::size_t(size_ - keptFrom));
    if (Status read = Read_At(keptFrom, kept.data(), kept.size()); !read)
        return read;
    content.insert(content.end(), kept.begin(), kept.end());
    if (Status written = Write_File_Safely(
            path_, Existing::Replace,
            [&content](int fd) { return Write_All(fd, content.data(), content.size()); });
        !written)
        return written;
    // The old descriptor still names the old file.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Journal_Failure(path_, errno);
    ::close(fd_);
    fd_ = fd;
    firstId_ = newFirst;
    baseLength_ = baseBytes.size();
    size_ = content.size();
    return Status::Ok();
}

Result<Holds> What_Image_Holds(const Image& image, const std::vector<Range>& ranges,
                               const Overlay* overlay) {
    bool allOld = true, allNew = true;
    for (const Range& range : ranges) {
        ReadResult read = image.Read_Bytes(ImagePos(range.offset + 1), range.newBytes.size());
        if (!read.status)
            return read.status;
        Bytes held = std::move(read.bytes);
        if (overlay) // what earlier steps of the same undo or redo will have written
            for (const auto& [offset, bytes] : *overlay)
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    if (offset + i >= range.offset && offset + i < range.offset + held.size())
                        held[std::size_t(offset + i - range.offset)] = bytes[i];
        allOld = allOld && held == range.oldBytes;
        allNew = allNew && held == range.newBytes;
    }
    if (allNew)
        return Holds::New;
    return allOld ? Holds::Old : Holds::Neither;
}

Status Write_Side(Image& image, const std::vector<Range>& ranges, bool newSide) {
    for (const Range& range : ranges) {
        if (Status written = image.Write_Bytes(ImagePos(range.offset + 1),
                                               newSide ? range.newBytes : range.oldBytes);
            !written)
            return written;
        Save_Step();
    }
    if (Status flushed = image.Flush(); !flushed)
        return flushed;
    Save_Step();
    return Status::Ok();
}

std::string Entry_Text(const JournalEntry& entry) {
    return "\"" + entry.what + "\"";
}

Result<File> Open_For_Change(Image& image) {
    if (!image.writable())
        return Status::Fail(Quoted(image.path()) + " è aperta in sola lettura");
    auto file = File::Open(image, true);
    if (!file)
        return file.status();
    return std::move(*std::move(file).value());
}

Result<Tail> Read_Tail(File& file) {
    Tail tail;
    auto last = file.Last();
    if (!last)
        return last.status();
    std::optional<Record> at = std::move(last).value();
    while (at && at->state != State::Done && at->state != State::Pending) {
        tail.undone.push_back(*at);
        auto before = file.Before(*at);
        if (!before)
            return before.status();
        at = std::move(before).value();
    }
    tail.standing = std::move(at);
    return tail;
}

bool Unfinished(const Tail& tail) {
    if (tail.standing && tail.standing->state == State::Pending)
        return true;
    return std::any_of(tail.undone.begin(), tail.undone.end(), [](const Record& r) {
        return r.state == State::Undoing || r.state == State::Redoing;
    });
}

Result<bool> Matches(const Image& image, File& file, const Tail& tail) {
    if (std::uint64_t(std::max<std::int64_t>(image.size(), 0)) != file.imageSize())
        return false;
    // The image stands where the last standing save left it; with every save undone, where
    // the oldest undone one found it.
    const Record* probe = tail.standing && tail.standing->state == State::Done
                              ? &*tail.standing
                              : (tail.undone.empty() ? nullptr : &tail.undone.back());
    if (!probe)
        return true;
    auto holds = What_Image_Holds(image, probe->ranges);
    if (!holds)
        return holds.status();
    const bool standing = tail.standing && probe == &*tail.standing;
    return *holds == (standing ? Holds::New : Holds::Old);
}

Result<std::string> Resolve(Image& image, File& file, const Tail& tail) {
    std::string told;
    if (tail.standing && tail.standing->state == State::Pending) {
        const Record& r = *tail.standing;
        auto holds = What_Image_Holds(image, r.ranges);
        if (!holds)
            return holds.status();
        if (*holds == Holds::Neither) {
            told = "Un salvataggio non concluso (" + Entry_Text(r.entry) +
                   ") ha trovato l'immagine cambiata da altri: non è stato toccato";
        } else {
            if (*holds == Holds::New)
                if (Status back = Write_Side(image, r.ranges, false); !back)
                    return back;
            told = "Un salvataggio non si era concluso (" + Entry_Text(r.entry) +
                   "): l'immagine è stata riportata com'era prima";
        }
        if (Status cut = file.Truncate(r.start); !cut)
            return cut;
        return told;
    }
    for (const Record& undone : tail.undone) {
        if (undone.state != State::Undoing && undone.state != State::Redoing)
            continue;
        Record r = undone;
        const bool undoing = r.state == State::Undoing;
        // Back to where the undo or redo started.
        if (Status back = Write_Side(image, r.ranges, undoing); !back)
            return back;
        if (Status marked = file.Set_State(r, undoing ? State::Done : State::Undone); !marked)
            return marked;
        if (Status flushed = file.Flush(); !flushed)
            return flushed;
        told = std::string(undoing ? "Un annullamento" : "Un ripristino") +
               " non si era concluso (" + Entry_Text(r.entry) +
               "): l'immagine è stata riportata com'era prima";
    }
    return told;
}

Status Set_Aside(const std::string& path) {
    if (::rename(path.c_str(), (path + ".old").c_str()) != 0 && errno != ENOENT)
        return Journal_Failure(path, errno);
    return Status::Ok();
}

} // namespace journal

using journal::File;
using journal::Holds;
using journal::Record;
using journal::State;
using journal::Tail;

std::string Journal_Path(const std::string& imagePath) {
    const std::string beside = journal::Beside(imagePath);
    const std::string inState = journal::In_State_Folder(imagePath);
    if (journal::Exists(beside))
        return beside;
    if (journal::Exists(inState))
        return inState;
    return journal::Folder_Writable(beside) ? beside : inState;
}

namespace {

std::string Mismatch_Warning(const std::string& path) {
    return "Il registro dei salvataggi " + Quoted(path) +
           " non corrisponde all'immagine (modificata da un altro programma?): annullamenti e "
           "ripristini non sono possibili";
}

// The journal of an image with nothing unfinished and matching it, ready for an undo or redo.
Result<std::pair<File, Tail>> Ready_For_Change(Image& image) {
    auto file = journal::Open_For_Change(image);
    if (!file)
        return file.status();
    File f = std::move(file).value();
    auto tail = journal::Read_Tail(f);
    if (!tail)
        return tail.status();
    if (journal::Unfinished(*tail))
        return Status::Fail("Un salvataggio precedente non si è concluso: riapri l'immagine");
    auto matches = journal::Matches(image, f, *tail);
    if (!matches)
        return matches.status();
    if (!*matches)
        return Status::Fail(Mismatch_Warning(f.path()));
    Tail t = std::move(tail).value();
    return std::pair<File, Tail>(std::move(f), std::move(t));
}

// Undoes (newSide false) or redoes records in the order given, all or none.
Result<std::vector<JournalEntry>> Step_Through(Image& image, File& file,
                                               std::vector<Record> records, bool redo) {
    journal::Overlay overlay;
    for (const Record& r : records) {
        auto holds = journal::What_Image_Holds(image, r.ranges, &overlay);
        if (!holds)
            return holds.status();
        if (*holds != (redo ? Holds::Old : Holds::New))
            return Nothing_Written(
                Status::Fail("L'immagine è stata cambiata da altri dopo il salvataggio " +
                             journal::Entry_Text(r.entry) + ": " +
                             (redo ? "ripristino" : "annullamento") + " rifiutato"));
        for (const journal::Range& range : r.ranges)
            overlay.emplace_back(range.offset, redo ? range.newBytes : range.oldBytes);
    }
    std::vector<JournalEntry> done;
    for (Record& r : records) {
        if (Status marked = file.Commit_State(r, redo ? State::Redoing : State::Undoing); !marked)
            return marked;
        if (Status written = journal::Write_Side(image, r.ranges, redo); !written) {
            // Back to where this step started; if that fails too, the next open does it.
            if (journal::Write_Side(image, r.ranges, !redo) &&
                file.Set_State(r, redo ? State::Undone : State::Done) && file.Flush())
                return Status::Fail(written.error + ": l'immagine è rimasta com'era");
            return written;
        }
        if (Status marked = file.Commit_State(r, redo ? State::Done : State::Undone); !marked)
            return marked;
        r.entry.undone = !redo;
        done.push_back(r.entry);
    }
    return done;
}

JournalEntry Entry_Of(const Record& r) {
    JournalEntry entry = r.entry;
    entry.undone = r.state == State::Undone || r.state == State::Redoing;
    return entry;
}

} // namespace

JournalCheck Check_Journal(const Image& image) {
    JournalCheck check;
    auto opened = File::Open(image, false);
    if (!opened) {
        check.warning = opened.error();
        return check;
    }
    if (!opened->has_value())
        return check;
    File file = std::move(*std::move(opened).value());
    auto tail = journal::Read_Tail(file);
    if (!tail) {
        check.warning = tail.error();
        return check;
    }
    check.unfinished = journal::Unfinished(*tail);
    if (check.unfinished) {
        check.warning = "Un salvataggio dell'immagine " + Quoted(image.path()) +
                        " non si è concluso: l'immagine resta com'è finché non si potrà "
                        "riaprire in scrittura";
        return check;
    }
    auto matches = journal::Matches(image, file, *tail);
    if (!matches)
        check.warning = matches.error();
    else if (!*matches)
        check.warning = Mismatch_Warning(file.path());
    return check;
}

Result<std::string> Resolve_Unfinished(Image& image) {
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    if (!opened->has_value())
        return std::string();
    if (!image.writable())
        return Status::Fail(Quoted(image.path()) + " è aperta in sola lettura");
    File file = std::move(*std::move(opened).value());
    auto tail = journal::Read_Tail(file);
    if (!tail)
        return tail.status();
    if (Status dropped = file.Drop_Torn(); !dropped)
        return dropped;
    return journal::Resolve(image, file, *tail);
}

Result<std::vector<JournalEntry>> History(const Image& image) {
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    std::vector<JournalEntry> entries;
    if (!opened->has_value())
        return entries;
    File file = std::move(*std::move(opened).value());
    auto all = file.All();
    if (!all)
        return all.status();
    for (const Record& r : *all)
        if (r.state != State::Pending)
            entries.push_back(Entry_Of(r));
    return entries;
}

namespace {

// Fewer saves than asked for: how many there are.
std::string Only_Text(std::size_t count, const char* action) {
    return count == 1 ? std::string("C'è solo 1 salvataggio da ") + action
                      : "Ci sono solo " + std::to_string(count) + " salvataggi da " + action;
}

} // namespace

Result<std::vector<JournalEntry>> Undo(Image& image, int steps) {
    auto ready = Ready_For_Change(image);
    if (!ready)
        return ready.status();
    auto [file, tail] = std::move(ready).value();
    std::vector<Record> records;
    std::optional<Record> at = tail.standing;
    while (at && int(records.size()) < steps) {
        records.push_back(*at);
        auto before = file.Before(*at);
        if (!before)
            return before.status();
        at = std::move(before).value();
    }
    if (records.empty())
        return Status::Fail("Nessun salvataggio da annullare");
    if (int(records.size()) < steps)
        return Nothing_Written(Status::Fail(Only_Text(records.size(), "annullare")));
    return Step_Through(image, file, std::move(records), false);
}

Result<std::vector<JournalEntry>> Redo(Image& image, int steps) {
    auto ready = Ready_For_Change(image);
    if (!ready)
        return ready.status();
    auto [file, tail] = std::move(ready).value();
    if (tail.undone.empty())
        return Status::Fail("Nessun salvataggio da ripristinare");
    if (int(tail.undone.size()) < steps)
        return Nothing_Written(Status::Fail(Only_Text(tail.undone.size(), "ripristinare")));
    // Oldest undone first.
    std::vector<Record> records(tail.undone.rbegin(), tail.undone.rbegin() + steps);
    return Step_Through(image, file, std::move(records), true);
}

Result<std::map<std::uint64_t, Bytes>> Original_Bytes(const Image& image) {
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    if (!opened->has_value())
        return std::map<std::uint64_t, Bytes>();
    File file = std::move(*std::move(opened).value());
    auto base = file.Base();
    if (!base)
        return base.status();
    std::map<std::uint64_t, Bytes> original = std::move(base).value();
    auto all = file.All();
    if (!all)
        return all.status();
    for (const Record& r : *all)
        if (r.state != State::Pending)
            for (const journal::Range& range : r.ranges)
                journal::Add_Uncovered(original, range.offset, range.oldBytes);
    return original;
}

Status Remove_Journal(const std::string& imagePath) {
    for (const std::string& path :
         {journal::Beside(imagePath), journal::In_State_Folder(imagePath)})
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return System_Failure("Impossibile eliminare " + Quoted(path), errno);
    return Status::Ok();
}

} // namespace vt
