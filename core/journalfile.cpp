#include "journalfile.h"

#include "byteorder.h"
#include "faults.h"
#include "fileio.h"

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
#include <zlib.h>

namespace vt {

namespace journal {

namespace {

// How a record failed to read steers what follows: a torn end is dropped, damage is told.
Status Cut_Short() {
    return Status::Fail("cut short", Failure::RecordCutShort);
}
Status Damaged() {
    return Status::Fail("damaged", Failure::RecordDamaged);
}
Status Damaged_End() {
    return Status::Fail("damaged end", Failure::RecordEndDamaged);
}

constexpr std::array<char, 8> kMagicV1{'V', 'T', 'J', 'R', 'N', 'L', '0', '1'};
constexpr std::array<char, 8> kMagicV2{'V', 'T', 'J', 'R', 'N', 'L', '0', '2'};
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kHeaderChecked = 32; // bytes the header's checksum covers
constexpr std::size_t kGroupAt = 40;
constexpr std::size_t kGroupCheckAt = 60;
constexpr std::uint32_t kHeadMagicV1 = 0x31525456; // "VTR1"
constexpr std::uint32_t kTailMagicV1 = 0x45525456; // "VTRE"
constexpr std::uint32_t kHeadMagicV2 = 0x32525456; // "VTR2"
constexpr std::uint32_t kTailMagicV2 = 0x32455456; // "VTE2"
constexpr std::size_t kHeadV1 = 12;
constexpr std::size_t kTailV1 = 12;
constexpr std::size_t kHeadV2 = 16;
constexpr std::size_t kTailV2 = 32;
constexpr std::size_t kStateOffset = 4; // into a VTR2 head
constexpr std::size_t kStateOffsetV1 = 8;
constexpr std::uint64_t kUnknownLength = ~std::uint64_t(0);
constexpr std::uint64_t kMaxPayloadV1 = std::uint64_t(1) << 31;
constexpr std::uint64_t kMaxIndex = std::uint64_t(64) << 20; // 4 million stretches
constexpr std::size_t kIndexFixed = 8 + 8 + 1 + 4 + 2 + 8;   // without the what and stretches
constexpr std::size_t kPiece = std::size_t(4) << 20;         // journal bytes read at once

// The EDC of CD sectors (old records and the header), continued over pieces.
std::uint32_t Edc_Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c >> 1) ^ ((c & 1) ? 0xD8018001u : 0);
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < count; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

std::uint32_t Edc_Of(std::span<const std::uint8_t> bytes) {
    return Edc_Update(0, bytes.data(), bytes.size());
}

std::uint32_t Crc_Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const auto n = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
        crc = std::uint32_t(::crc32(crc, bytes, n));
        bytes += n;
        count -= n;
    }
    return crc;
}

Status Write_All_At(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset,
                    const std::string& path) {
    if (Write_Fails())
        return Journal_Failure(path, EIO);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(fd, bytes + done, count - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Journal_Failure(path, n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    return Status::Ok();
}

Status Write_All_At(int fd, const Bytes& bytes, std::uint64_t offset, const std::string& path) {
    return Write_All_At(fd, bytes.data(), bytes.size(), offset, path);
}

// Reads a stretch of the journal front to back in bounded pieces, with the EDC of what it read.
class Sequence {
  public:
    Sequence(File& file, std::uint64_t at, std::uint64_t end) : file_(file), at_(at), end_(end) {}
    bool U(int n, std::uint64_t& value) {
        std::uint8_t bytes[8];
        if (!Take(bytes, std::size_t(n)))
            return false;
        value = Load_Le(bytes, n);
        return true;
    }
    bool Take(std::uint8_t* into, std::size_t n) {
        while (n > 0) {
            if (!Fill())
                return false;
            const std::size_t k = std::min(n, filled_ - used_);
            std::memcpy(into, buffer_.data() + used_, k);
            Consume(k);
            into += k;
            n -= k;
        }
        return true;
    }
    bool Skip(std::uint64_t n) {
        while (n > 0) {
            if (!Fill())
                return false;
            const std::size_t k = std::size_t(std::min<std::uint64_t>(n, filled_ - used_));
            Consume(k);
            n -= k;
        }
        return true;
    }
    std::uint64_t position() const { return at_ - (filled_ - used_); }
    std::uint32_t edc() const { return edc_; }
    const Status& failure() const { return failure_; }

  private:
    bool Fill() {
        if (used_ < filled_)
            return true;
        if (at_ >= end_ || !failure_)
            return false;
        if (buffer_.size() == 0)
            buffer_ = AlignedBuffer(std::size_t(std::min<std::uint64_t>(kPiece, end_ - at_)));
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, end_ - at_));
        if (Status read = file_.Read_At(at_, buffer_.data(), n); !read) {
            failure_ = read;
            return false;
        }
        at_ += n;
        used_ = 0;
        filled_ = n;
        return true;
    }
    void Consume(std::size_t k) {
        edc_ = Edc_Update(edc_, buffer_.data() + used_, k);
        used_ += k;
    }
    File& file_;
    std::uint64_t at_;
    std::uint64_t end_;
    AlignedBuffer buffer_;
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
    std::uint32_t edc_ = 0;
    Status failure_ = Status::Ok();
};

Bytes Header_Bytes(bool v1, std::uint64_t imageSize, std::uint64_t firstId,
                   std::uint64_t baseLength, const std::optional<Group>& group) {
    Bytes h(v1 ? kMagicV1.begin() : kMagicV2.begin(), v1 ? kMagicV1.end() : kMagicV2.end());
    Append_Le(h, imageSize, 8);
    Append_Le(h, firstId, 8);
    Append_Le(h, baseLength, 8);
    Append_Le(h, Edc_Of(h), 4);
    h.resize(kGroupAt, 0);
    if (group) {
        Append_Le(h, group->start, 8);
        Append_Le(h, group->end, 8);
        Append_Le(h, group->redo ? 2 : 1, 1);
        h.resize(kGroupCheckAt, 0);
        Append_Le(h, Edc_Of(std::span(h).subspan(kGroupAt, kGroupCheckAt - kGroupAt)), 4);
    }
    h.resize(kHeaderBytes, 0);
    return h;
}

} // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)),
      imagePath_(std::move(other.imagePath_)), version_(other.version_),
      imageSize_(other.imageSize_), firstId_(other.firstId_), baseLength_(other.baseLength_),
      size_(other.size_), group_(other.group_), tornFrom_(other.tornFrom_),
      writable_(other.writable_) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        imagePath_ = std::move(other.imagePath_);
        version_ = other.version_;
        imageSize_ = other.imageSize_;
        firstId_ = other.firstId_;
        baseLength_ = other.baseLength_;
        size_ = other.size_;
        group_ = other.group_;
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
        return opened.status(); // a journal that must not be used names the way out itself
    if (opened->fd < 0)
        return std::optional<File>();
    File file;
    file.fd_ = opened->fd;
    file.path_ = opened->path;
    file.imagePath_ = image.path();
    file.writable_ = opened->writable;
    struct stat info {};
    if (::fstat(file.fd_, &info) != 0)
        return Journal_Failure(file.path_, errno);
    if (!S_ISREG(info.st_mode))
        return file.Unusable("non è un file normale");
    file.size_ = std::uint64_t(info.st_size);
    if (file.size_ == 0) {
        if (!file.writable_)
            return std::optional<File>();
        file.imageSize_ = Image_Size(image);
        if (Status made = file.Write_New_Header(); !made)
            return made;
    } else if (Status loaded = file.Load_Header(); !loaded) {
        return loaded;
    }
    return std::optional<File>(std::move(file));
}

Result<File> File::Scratch(const Image& image) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    File file;
    file.fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    file.path_ = folder + "/(file temporaneo)";
    file.imagePath_ = image.path();
    file.writable_ = true;
    if (file.fd_ < 0)
        return System_Failure("Impossibile creare un file temporaneo in " + Quoted(folder), errno);
    // No one reads it again: the records start after room for a header that is never written.
    file.imageSize_ = Image_Size(image);
    file.size_ = kHeaderBytes;
    return file;
}

Status File::Unusable(const std::string& what) const {
    return Status::Fail(
        "Il registro dei salvataggi " + Quoted(path_) + " " + what +
        ": non può essere usato; per metterlo da parte: " + Set_Aside_Command(imagePath_));
}

Status File::Read_At(std::uint64_t offset, void* into, std::size_t count) {
    if (offset > size_ || count > size_ - offset)
        return Unusable("è troncato");
    const std::int64_t got = vt::Read_At(fd_, into, count, offset);
    if (got < 0)
        return Journal_Failure(path_, errno);
    if (std::size_t(got) != count)
        return Unusable("è troncato");
    return Status::Ok();
}

Status File::Load_Header() {
    std::array<std::uint8_t, kHeaderBytes> h{};
    if (size_ < kHeaderBytes)
        return Unusable("non è valido");
    if (Status read = Read_At(0, h.data(), h.size()); !read)
        return read;
    const bool v1 = std::equal(kMagicV1.begin(), kMagicV1.end(), h.begin());
    const bool v2 = std::equal(kMagicV2.begin(), kMagicV2.end(), h.begin());
    if ((!v1 && !v2) ||
        Load_Le(h.data() + kHeaderChecked, 4) != Edc_Of(std::span(h).first(kHeaderChecked)))
        return Unusable("non è valido");
    version_ = v1 ? 1 : 2;
    imageSize_ = Load_Le(h.data() + 8, 8);
    firstId_ = Load_Le(h.data() + 16, 8);
    baseLength_ = Load_Le(h.data() + 24, 8);
    if (baseLength_ > size_ - kHeaderBytes)
        return Unusable("non è valido");
    const auto group = std::span(h).subspan(kGroupAt, kHeaderBytes - kGroupAt);
    if (std::any_of(group.begin(), group.end(), [](std::uint8_t b) { return b != 0; })) {
        const std::uint64_t start = Load_Le(h.data() + kGroupAt, 8);
        const std::uint64_t end = Load_Le(h.data() + kGroupAt + 8, 8);
        const std::uint8_t kind = h[kGroupAt + 16];
        if (Load_Le(h.data() + kGroupCheckAt, 4) !=
                Edc_Of(std::span(h).subspan(kGroupAt, kGroupCheckAt - kGroupAt)) ||
            (kind != 1 && kind != 2) || start < kHeaderBytes + baseLength_ || end <= start ||
            end > size_)
            return Unusable("non è valido");
        group_ = Group{start, end, kind == 2};
    }
    return Status::Ok();
}

Status File::Write_Header() {
    return Write_All_At(fd_, Header_Bytes(version_ == 1, imageSize_, firstId_, baseLength_, group_),
                        0, path_);
}

Status File::Write_New_Header() {
    version_ = 2;
    baseLength_ = 0;
    group_.reset();
    if (Status written = Write_Header(); !written)
        return written;
    if (::ftruncate(fd_, off_t(kHeaderBytes)) != 0)
        return Journal_Failure(path_, errno);
    size_ = kHeaderBytes;
    return Flush();
}

Status File::Set_Image_Size(std::uint64_t size) {
    imageSize_ = size;
    return Write_Header();
}

Status File::Set_Group(const Group& group) {
    group_ = group;
    return Write_Header();
}

Status File::Clear_Group() {
    group_.reset();
    return Write_Header();
}

Status File::Flush() {
    errno = EIO;
    if (Flush_Fails() || ::fsync(fd_) != 0)
        return Journal_Failure(path_, errno);
    return Status::Ok();
}

bool File::Has_Hole(std::uint64_t from, std::uint64_t to) const {
    // A record is written whole; a hole in one is damage (a sparse file made to cost time).
    const off_t hole = ::lseek(fd_, off_t(from), SEEK_HOLE);
    return hole >= 0 && std::uint64_t(hole) < to;
}

Result<Record> File::Read_V1(std::uint64_t start, std::uint64_t length) {
    if (Has_Hole(start, start + kHeadV1 + length))
        return Damaged();
    Sequence in(*this, start + kHeadV1, start + kHeadV1 + length);
    Record r;
    r.legacy = true;
    r.start = start;
    r.end = start + kHeadV1 + length + kTailV1;
    std::uint64_t v = 0, whatLength = 0, count = 0;
    bool ok = in.U(8, r.entry.id);
    ok = ok && in.U(8, v);
    r.entry.time = std::int64_t(v);
    ok = ok && in.U(1, v);
    r.entry.list = int(v);
    ok = ok && in.U(4, v);
    r.entry.team = int(std::int32_t(std::uint32_t(v)));
    ok = ok && in.U(2, whatLength);
    if (ok) {
        r.entry.what.resize(std::size_t(whatLength));
        ok = in.Take(reinterpret_cast<std::uint8_t*>(r.entry.what.data()), r.entry.what.size());
    }
    ok = ok && in.U(4, count) && count <= length / 12;
    for (std::uint64_t i = 0; ok && i < count; ++i) {
        Range range;
        ok = in.U(8, range.offset) && in.U(4, range.length);
        range.dataAt = in.position();
        ok = ok && in.Skip(2 * range.length);
        // Sorted and apart, as the new format's: stretches that overlap are damage.
        ok = ok &&
             (r.ranges.empty() || range.offset >= r.ranges.back().offset + r.ranges.back().length);
        r.ranges.push_back(range);
    }
    if (!in.failure())
        return in.failure();
    std::array<std::uint8_t, kTailV1> tail{};
    if (Status read = Read_At(r.end - kTailV1, tail.data(), tail.size()); !read)
        return read;
    if (!ok || in.position() != start + kHeadV1 + length || Load_Le(tail.data(), 4) != in.edc())
        return Damaged();
    return r;
}

Result<Record> File::Read_V2(std::uint64_t start, std::uint64_t bodyLength) {
    Record r;
    r.start = start;
    r.end = start + kHeadV2 + bodyLength + kTailV2;
    std::array<std::uint8_t, kTailV2> tail{};
    if (Status read = Read_At(r.end - kTailV2, tail.data(), tail.size()); !read)
        return read;
    r.dataLength = Load_Le(tail.data(), 8);
    const std::uint64_t indexLength = Load_Le(tail.data() + 8, 8);
    r.dataCrc = std::uint32_t(Load_Le(tail.data() + 16, 4));
    if (Load_Le(tail.data() + 28, 4) != kTailMagicV2 || indexLength > kMaxIndex ||
        indexLength < kIndexFixed || r.dataLength > bodyLength ||
        bodyLength - r.dataLength != indexLength)
        return Damaged();
    r.dataBegin = start + kHeadV2;
    Bytes index(static_cast<std::size_t>(indexLength));
    if (Status read = Read_At(r.dataBegin + r.dataLength, index.data(), index.size()); !read)
        return read;
    std::uint32_t crc = Crc_Update(0, index.data(), index.size());
    crc = Crc_Update(crc, tail.data(), 20);
    if (crc != Load_Le(tail.data() + 20, 4))
        return Damaged();
    const std::uint8_t* p = index.data();
    r.entry.id = Load_Le(p, 8);
    r.entry.time = std::int64_t(Load_Le(p + 8, 8));
    r.entry.list = int(p[16]);
    r.entry.team = int(std::int32_t(std::uint32_t(Load_Le(p + 17, 4))));
    const std::size_t whatLength = std::size_t(Load_Le(p + 21, 2));
    if (kIndexFixed + whatLength > index.size())
        return Damaged();
    r.entry.what.assign(reinterpret_cast<const char*>(p + 23), whatLength);
    const std::uint64_t count = Load_Le(p + 23 + whatLength, 8);
    if (count != (index.size() - kIndexFixed - whatLength) / 16 ||
        (index.size() - kIndexFixed - whatLength) % 16 != 0)
        return Damaged();
    r.ranges.reserve(std::size_t(count));
    const std::uint8_t* at = p + kIndexFixed + whatLength;
    std::uint64_t data = 0;
    for (std::uint64_t i = 0; i < count; ++i, at += 16) {
        Range range{Load_Le(at, 8), Load_Le(at + 8, 8), 0};
        // Sorted, not overlapping, not empty, and their data exactly the data's length.
        if (range.length == 0 || range.offset + range.length < range.offset ||
            (!r.ranges.empty() && range.offset < r.ranges.back().offset + r.ranges.back().length) ||
            range.length > (r.dataLength - data) / 2)
            return Damaged();
        range.dataAt = r.dataBegin + data;
        data += 2 * range.length;
        r.ranges.push_back(range);
    }
    if (data != r.dataLength)
        return Damaged();
    return r;
}

// A record ending at `end`: nullopt at the first record's start; RecordDamaged when the bytes
// before `end` are no record's tail, with `cutShort` when the tail may still be to come.
Result<std::optional<Record>> File::Read_Ending_At(std::uint64_t end, bool& cutShort) {
    cutShort = false;
    const std::uint64_t first = kHeaderBytes + baseLength_;
    if (end == first)
        return std::optional<Record>();
    if (end < first + kHeadV1 + kTailV1)
        return Damaged();
    std::array<std::uint8_t, 4> magic{};
    if (Status read = Read_At(end - 4, magic.data(), 4); !read)
        return read;
    const std::uint32_t tailMagic = std::uint32_t(Load_Le(magic.data(), 4));
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    if (tailMagic == kTailMagicV2 && end >= first + kHeadV2 + kTailV2) {
        std::array<std::uint8_t, 16> lengths{};
        if (Status read = Read_At(end - kTailV2, lengths.data(), 16); !read)
            return read;
        const std::uint64_t data = Load_Le(lengths.data(), 8);
        const std::uint64_t index = Load_Le(lengths.data() + 8, 8);
        const std::uint64_t room = end - first - kHeadV2 - kTailV2;
        if (data > room || index > room - data)
            return Damaged();
        length = data + index;
        start = end - kTailV2 - length - kHeadV2;
    } else if (tailMagic == kTailMagicV1) {
        std::array<std::uint8_t, 4> lengthBytes{};
        if (Status read = Read_At(end - 8, lengthBytes.data(), 4); !read)
            return read;
        length = Load_Le(lengthBytes.data(), 4);
        if (length > end - first - kHeadV1 - kTailV1)
            return Damaged();
        start = end - kTailV1 - length - kHeadV1;
    } else {
        return Damaged();
    }
    auto record = At(start);
    if (!record) {
        // A tail stands here, so its record is complete; only one whose length was never
        // written (all ones) was cut short.
        if (record.status().kind == Failure::RecordCutShort && tailMagic == kTailMagicV2) {
            std::array<std::uint8_t, 8> length{};
            if (Status read = Read_At(start + 8, length.data(), 8); !read)
                return read;
            if (Load_Le(length.data(), 8) == kUnknownLength)
                return record.status();
        }
        return record.status().kind == Failure::RecordCutShort ||
                       record.status().kind == Failure::RecordDamaged
                   ? Damaged_End()
                   : record.status();
    }
    if (record->end != end)
        return Damaged_End();
    return std::optional<Record>(std::move(record).value());
}

Result<Record> File::At(std::uint64_t start) {
    std::array<std::uint8_t, kHeadV2> head{};
    if (start > size_ || size_ - start < kHeadV1)
        return Cut_Short();
    const std::size_t headBytes = std::size_t(std::min<std::uint64_t>(kHeadV2, size_ - start));
    if (Status read = Read_At(start, head.data(), headBytes); !read)
        return read;
    const std::uint32_t magic = std::uint32_t(Load_Le(head.data(), 4));
    Result<Record> record = Damaged();
    State state{};
    if (magic == kHeadMagicV1) {
        const std::uint64_t length = Load_Le(head.data() + 4, 4);
        if (length > kMaxPayloadV1)
            return Damaged();
        if (length + kHeadV1 + kTailV1 > size_ - start)
            return Cut_Short();
        state = State(head[kStateOffsetV1]);
        record = Read_V1(start, length);
    } else if (magic == kHeadMagicV2) {
        if (headBytes < kHeadV2)
            return Cut_Short();
        const std::uint64_t length = Load_Le(head.data() + 8, 8);
        if (length == kUnknownLength || length > size_ - start - kHeadV2 ||
            kTailV2 > size_ - start - kHeadV2 - length)
            return Cut_Short();
        state = State(head[kStateOffset]);
        record = Read_V2(start, length);
    }
    if (!record)
        return record.status();
    if (state < State::Pending || state > State::Redoing)
        return Damaged();
    Record r = std::move(record).value();
    r.state = state;
    return r;
}

Result<std::vector<Record>> File::All() {
    tornFrom_.reset();
    std::vector<Record> records;
    std::uint64_t at = kHeaderBytes + baseLength_;
    while (at < size_) {
        auto record = At(at);
        if (!record) {
            if (record.status().kind == Failure::RecordCutShort) {
                // Only the last record can be cut short: not when a record's tail ends the file.
                bool cut = false;
                auto last = Read_Ending_At(size_, cut);
                if ((last && last->has_value()) ||
                    (!last && last.status().kind == Failure::RecordEndDamaged))
                    return Unusable("è danneggiato");
                tornFrom_ = at;
                break;
            }
            if (record.status().kind == Failure::RecordDamaged)
                return Unusable("è danneggiato");
            return record.status();
        }
        records.push_back(std::move(record).value());
        at = records.back().end;
    }
    return records;
}

Result<std::optional<Record>> File::Last() {
    tornFrom_.reset();
    bool cutShort = false;
    auto last = Read_Ending_At(size_, cutShort);
    if (!last && last.status().kind == Failure::RecordEndDamaged)
        return Unusable("è danneggiato");
    if (last || (last.status().kind != Failure::RecordDamaged &&
                 last.status().kind != Failure::RecordCutShort))
        return last;
    // Not a record's end: a torn last record, or damage; the walk from the start tells which.
    auto all = All();
    if (!all)
        return all.status();
    if (all->empty())
        return std::optional<Record>();
    return std::optional<Record>(all->back());
}

Result<std::optional<Record>> File::Before(const Record& next) {
    bool cutShort = false;
    auto before = Read_Ending_At(next.start, cutShort);
    if (!before && (before.status().kind == Failure::RecordDamaged ||
                    before.status().kind == Failure::RecordCutShort ||
                    before.status().kind == Failure::RecordEndDamaged))
        return Unusable("è danneggiato");
    return before;
}

Status File::Drop_Torn() {
    if (!tornFrom_ || !writable_)
        return Status::Ok();
    const std::uint64_t at = *tornFrom_;
    tornFrom_.reset();
    return Truncate(at);
}

Status File::Check_Data(const Record& record) {
    if (record.legacy)
        return Status::Ok();
    if (Has_Hole(record.dataBegin, record.dataBegin + record.dataLength))
        return Unusable("è danneggiato (salvataggio " + Entry_Text(record.entry) + ")");
    AlignedBuffer buffer(std::size_t(std::min<std::uint64_t>(kPiece, record.dataLength)));
    std::uint32_t crc = 0;
    for (std::uint64_t at = 0; at < record.dataLength;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, record.dataLength - at));
        if (Status read = Read_At(record.dataBegin + at, buffer.data(), n); !read)
            return read;
        crc = Crc_Update(crc, buffer.data(), n);
        at += n;
    }
    if (crc != record.dataCrc)
        return Unusable("è danneggiato (salvataggio " + Entry_Text(record.entry) + ")");
    return Status::Ok();
}

Appender::Appender(File& file, Record& record) : file_(file), record_(record) {}

Status Appender::Begin() {
    record_.start = file_.size_;
    record_.dataBegin = record_.start + kHeadV2;
    record_.legacy = false;
    Bytes head;
    Append_Le(head, kHeadMagicV2, 4);
    Append_Le(head, std::uint64_t(record_.state), 1);
    Append_Le(head, 0, 3);
    Append_Le(head, kUnknownLength, 8);
    if (Status written = Write_All_At(file_.fd_, head, record_.start, file_.path_); !written)
        return written;
    begun_ = true;
    at_ = record_.dataBegin;
    file_.size_ = at_;
    return Status::Ok();
}

Status Appender::Add(std::uint64_t offset, std::span<const std::uint8_t> oldBytes,
                     std::span<const std::uint8_t> newBytes) {
    if (oldBytes.empty())
        return Status::Ok();
    if (!begun_)
        if (Status begun = Begin(); !begun)
            return begun;
    for (const auto side : {oldBytes, newBytes}) {
        if (Status written = Write_All_At(file_.fd_, side.data(), side.size(), at_, file_.path_);
            !written)
            return written;
        crc_ = Crc_Update(crc_, side.data(), side.size());
        at_ += side.size();
    }
    file_.size_ = at_;
    record_.ranges.push_back({offset, oldBytes.size(), at_ - 2 * oldBytes.size()});
    return Status::Ok();
}

Status Appender::Finish() {
    if (!begun_)
        if (Status begun = Begin(); !begun)
            return begun;
    record_.dataLength = at_ - record_.dataBegin;
    record_.dataCrc = crc_;
    Bytes index;
    Append_Le(index, record_.entry.id, 8);
    Append_Le(index, std::uint64_t(record_.entry.time), 8);
    Append_Le(index, std::uint64_t(record_.entry.list), 1);
    Append_Le(index, std::uint64_t(std::uint32_t(record_.entry.team)), 4);
    const std::string what = record_.entry.what.substr(0, 0xFFFF);
    Append_Le(index, what.size(), 2);
    index.insert(index.end(), what.begin(), what.end());
    Append_Le(index, record_.ranges.size(), 8);
    for (const Range& range : record_.ranges) {
        Append_Le(index, range.offset, 8);
        Append_Le(index, range.length, 8);
    }
    Bytes tail;
    Append_Le(tail, record_.dataLength, 8);
    Append_Le(tail, index.size(), 8);
    Append_Le(tail, crc_, 4);
    std::uint32_t meta = Crc_Update(0, index.data(), index.size());
    meta = Crc_Update(meta, tail.data(), tail.size());
    Append_Le(tail, meta, 4);
    Append_Le(tail, 0, 4);
    Append_Le(tail, kTailMagicV2, 4);
    index.insert(index.end(), tail.begin(), tail.end());
    if (Status written = Write_All_At(file_.fd_, index, at_, file_.path_); !written)
        return written;
    record_.end = at_ + index.size();
    file_.size_ = record_.end;
    Bytes length;
    Append_Le(length, record_.end - record_.start - kHeadV2 - kTailV2, 8);
    return Write_All_At(file_.fd_, length, record_.start + 8, file_.path_);
}

Status File::Set_State(Record& record, State state) {
    const std::uint64_t at = record.start + (record.legacy ? kStateOffsetV1 : kStateOffset);
    if (Status written = Write_All_At(fd_, Bytes{std::uint8_t(state)}, at, path_); !written)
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
    Sequence in(*this, kHeaderBytes, kHeaderBytes + baseLength_);
    const int lengthBytes = version_ == 1 ? 4 : 8;
    while (in.position() < kHeaderBytes + baseLength_) {
        std::uint64_t offset = 0, length = 0;
        if (!in.U(8, offset) || !in.U(lengthBytes, length) ||
            length > kHeaderBytes + baseLength_ - in.position())
            break;
        Bytes run;
        try {
            run.resize(std::size_t(length));
        } catch (const std::bad_alloc&) {
            return Status::Fail("Memoria insufficiente per leggere " + Quoted(path_));
        }
        if (!in.Take(run.data(), run.size()))
            break;
        base.emplace(offset, std::move(run));
    }
    if (!in.failure())
        return in.failure();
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
    // Where each byte of the new base comes from in this file, never the bytes themselves: a
    // base of any size is folded in bounded memory.
    struct Source {
        std::uint64_t length = 0;
        std::uint64_t filePos = 0;
    };
    std::map<std::uint64_t, Source> layout; // by image offset, disjoint
    {
        Sequence in(*this, kHeaderBytes, kHeaderBytes + baseLength_);
        const int lengthBytes = version_ == 1 ? 4 : 8;
        while (in.position() < kHeaderBytes + baseLength_) {
            std::uint64_t offset = 0, length = 0;
            if (!in.U(8, offset) || !in.U(lengthBytes, length) ||
                length > kHeaderBytes + baseLength_ - in.position())
                break;
            layout.emplace(offset, Source{length, in.position()});
            if (!in.Skip(length))
                break;
        }
        if (!in.failure())
            return in.failure();
    }
    // The folded saves' old bytes where the base has none yet.
    const auto addUncovered = [&layout](std::uint64_t offset, std::uint64_t length,
                                        std::uint64_t filePos) {
        std::uint64_t at = offset;
        const std::uint64_t end = offset + length;
        while (at < end) {
            auto next = layout.upper_bound(at);
            if (next != layout.begin()) {
                const auto prev = std::prev(next);
                if (prev->first + prev->second.length > at) { // covered: skip to its end
                    at = prev->first + prev->second.length;
                    continue;
                }
            }
            const std::uint64_t stop = next == layout.end() ? end : std::min(end, next->first);
            layout.emplace(at, Source{stop - at, filePos + (at - offset)});
            at = stop;
        }
    };
    for (std::size_t i = 0; i < keepFrom && i < records.size(); ++i)
        for (const Range& range : records[i].ranges)
            addUncovered(range.offset, range.length, range.dataAt);
    std::uint64_t baseLength = 0;
    for (const auto& [offset, source] : layout)
        baseLength += 16 + source.length;
    const std::uint64_t newFirst =
        keepFrom < records.size() ? records[keepFrom].entry.id : firstId_ + records.size();
    const Bytes head = Header_Bytes(false, imageSize_, newFirst, baseLength, std::nullopt);
    const std::uint64_t keptFrom = keepFrom < records.size() ? records[keepFrom].start : size_;
    // The kept records are copied in pieces: they may be of any size.
    if (Status written = Write_File_Safely(
            path_, Existing::Replace,
            [&](int fd) -> Status {
                if (Status w = Write_All(fd, head.data(), head.size()); !w)
                    return w;
                AlignedBuffer piece(kPiece);
                const auto copy = [&](std::uint64_t from, std::uint64_t count) -> Status {
                    while (count > 0) {
                        const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, count));
                        if (Status r = Read_At(from, piece.data(), n); !r)
                            return r;
                        if (Status w = Write_All(fd, piece.data(), n); !w)
                            return w;
                        from += n;
                        count -= n;
                    }
                    return Status::Ok();
                };
                for (const auto& [offset, source] : layout) {
                    Bytes run;
                    Append_Le(run, offset, 8);
                    Append_Le(run, source.length, 8);
                    if (Status w = Write_All(fd, run.data(), run.size()); !w)
                        return w;
                    if (Status c = copy(source.filePos, source.length); !c)
                        return c;
                }
                for (std::uint64_t at = keptFrom; at < size_;) {
                    const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, size_ - at));
                    if (Status r = Read_At(at, piece.data(), n); !r)
                        return r;
                    if (Status w = Write_All(fd, piece.data(), n); !w)
                        return w;
                    at += n;
                }
                return Status::Ok();
            });
        !written)
        return written;
    // The old descriptor still names the old file.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return Journal_Failure(path_, errno);
    // A fold as root leaves the journal to the image's owner; the new file is in place either way,
    // so its failure is told only after the swap.
    Status owned = Keep_Owner(fd, fd_);
    ::close(fd_);
    fd_ = fd;
    version_ = 2;
    firstId_ = newFirst;
    baseLength_ = baseLength;
    size_ = head.size() + baseLength + (size_ - keptFrom);
    return owned;
}

std::uint64_t Image_Size(const Image& image) {
    return std::uint64_t(std::max<std::int64_t>(image.size(), 0));
}

Status Read_Image(const Image& image, std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    if (Read_Fails())
        return System_Failure("Impossibile leggere " + Quoted(image.path()), EIO);
    if (Read_Is_Short())
        return Status::Fail("Lettura di " + Quoted(image.path()) + " interrotta a metà");
    return image.Read_Block(offset, into, count);
}

std::string Entry_Text(const JournalEntry& entry) {
    return "\"" + entry.what + "\"";
}

std::string Stretch_Text(std::uint64_t offset, std::uint64_t length) {
    return "posizioni " + Span_Text(offset, length);
}

std::string Set_Aside_Command(const std::string& imagePath) {
    return "velmora-tinto-cli history " + Quoted(imagePath) + " --set-aside";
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
