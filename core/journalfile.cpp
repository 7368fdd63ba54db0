#include "journalfile.h"

#include "faults.h"
#include "fileio.h"
#include "journalcodec.h"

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

// The EDC of CD sectors (old records and the header), continued over pieces.
std::uint32_t Edc_Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    // Built once, on the first call. Each entry is the checksum of a single byte value, which lets
    // the loop below advance a whole byte at a time instead of bit by bit.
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

// Starts at 0 and applies no final inversion, so feeding a result back into Edc_Update over the
// next piece gives the same value as one pass over everything.
std::uint32_t Edc_Of(std::span<const std::uint8_t> bytes) {
    return Edc_Update(0, bytes.data(), bytes.size());
}

std::uint32_t Crc_Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        // zlib takes the count as an unsigned int, so longer input goes through in steps of 1 GiB,
        // each continuing the checksum of the one before.
        const auto n = static_cast<uInt>(std::min<std::size_t>(count, 1u << 30));
        crc = std::uint32_t(::crc32(crc, bytes, n));
        bytes += n;
        count -= n;
    }
    return crc;
}

Status Write_All_At(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset,
                    const std::string& path) {
    // An injected failure is reported before a single byte is written, in the same form as a real
    // I/O error.
    if (Write_Fails())
        return Journal_Failure(path, EIO);
    std::size_t done = 0;
    while (done < count) {
        // pwrite may take fewer bytes than asked, so the rest is offered again from where it
        // stopped. An interrupted call is repeated, and one that writes nothing counts as a full
        // disk, or the loop would not end.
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

Result<std::optional<File>> File::Open(const Image& image, bool create) {
    auto opened = Open_Journal_File(image, create);
    if (!opened)
        return opened.status(); // a journal that must not be used names the way out itself
    if (opened->fd < 0)
        return std::optional<File>();
    File file;
    file.fd_ = Fd(opened->fd);
    file.path_ = opened->path;
    file.imagePath_ = image.path();
    file.writable_ = opened->writable;
    struct stat info {};
    if (::fstat(file.fd_.get(), &info) != 0)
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
    file.fd_ = Fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    file.path_ = folder + "/(file temporaneo)";
    file.imagePath_ = image.path();
    file.writable_ = true;
    if (file.fd_.get() < 0)
        return System_Failure("Impossibile creare un file temporaneo in " + Quoted(folder), errno);
    // No one reads it again: the records start after room for a header that is never written.
    file.imageSize_ = Image_Size(image);
    file.size_ = kHeaderBytes;
    return file;
}

// Only builds the failure and leaves the file as it is. The text ends with the command that sets
// the journal aside.
Status File::Unusable(const std::string& what) const {
    return Status::Fail(
        "Il registro dei salvataggi " + Quoted(path_) + " " + what +
        ": non può essere usato; per metterlo da parte: " + Set_Aside_Command(imagePath_));
}

Status File::Read_At(std::uint64_t offset, void* into, std::size_t count) {
    if (offset > size_ || count > size_ - offset)
        return Unusable("è troncato");
    const std::int64_t got = vt::Read_At(fd_.get(), into, count, offset);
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
    return Write_All_At(fd_.get(),
                        Header_Bytes(version_ == 1, imageSize_, firstId_, baseLength_, group_), 0,
                        path_);
}

Status File::Write_New_Header() {
    version_ = 2;
    baseLength_ = 0;
    group_.reset();
    if (Status written = Write_Header(); !written)
        return written;
    if (::ftruncate(fd_.get(), off_t(kHeaderBytes)) != 0)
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
    if (Flush_Fails() || ::fsync(fd_.get()) != 0)
        return Journal_Failure(path_, errno);
    return Status::Ok();
}

Status File::Set_State(Record& record, State state) {
    const std::uint64_t at = record.start + (record.legacy ? kStateOffsetV1 : kStateOffset);
    if (Status written = Write_All_At(fd_.get(), Bytes{std::uint8_t(state)}, at, path_); !written)
        return written;
    record.state = state;
    return Status::Ok();
}

// Marks the state and flushes, so that on success the new state is on disk before the caller goes
// on. If the flush fails, the record in memory already carries the new state.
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
    if (::ftruncate(fd_.get(), off_t(offset)) != 0)
        return Journal_Failure(path_, errno);
    size_ = offset;
    return Flush();
}

std::uint64_t Image_Size(const Image& image) {
    return std::uint64_t(std::max<std::int64_t>(image.size(), 0));
}

// Reads from the image, not the journal. The two injected failures return before the image is
// touched, leaving the buffer as it was.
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
    // Refused before File::Open is called, so an image opened only for reading does not get a
    // journal created for it.
    if (!image.writable())
        return Status::Fail(Quoted(image.path()) + " è aperta in sola lettura");
    auto file = File::Open(image, true);
    if (!file)
        return file.status();
    return std::move(*std::move(file).value());
}

} // namespace journal

} // namespace vt
