#include "journalfile.h"

#include "faults.h"
#include "fileio.h"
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
    auto opened = Open_Journal_File(image, create);
    if (!opened)
        return opened.status();
    if (opened->fd < 0)
        return std::optional<File>();
    File file;
    file.fd_ = opened->fd;
    file.path_ = opened->path;
    file.writable_ = opened->writable;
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
    Keep_Owner(fd, fd_); // a fold as root leaves the journal to the image's owner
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

} // namespace journal

} // namespace vt
