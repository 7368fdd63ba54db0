/*
 * Gives patch readers their input, an in-memory sink and the table that tells the formats apart.
 * Memory_Source and Image_Source wrap bytes or an image as a ByteSource, which SourceCursor reads
 * forward through a buffer. ChangeList collects decoded changes in ascending order and lays them
 * over the image when the reader asks for the target. The Format_ lookups go through the rows of
 * Patch_Formats in order and return the first match, as a pointer into that table.
 */
#include "patchformat.h"

#include "bps.h"
#include "hextext.h"
#include "ips.h"
#include "vcdiff.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vt {

ByteSource Memory_Source(std::span<const std::uint8_t> bytes) {
    return {bytes.size(), [bytes](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
                // Testing the offset first keeps the subtraction from wrapping, and offset +
                // count, which could overflow, is never formed. With 10 bytes, offset 8 and count
                // 3 fail, as only 2 are left.
                if (offset > bytes.size() || count > bytes.size() - offset)
                    return Status::Fail("Lettura oltre la fine dei dati");
                // memcpy must not be given a null pointer even for 0 bytes, and an empty span may
                // hold one.
                if (count > 0)
                    std::memcpy(into, bytes.data() + offset, count);
                return Status::Ok();
            }};
}

ByteSource Image_Source(const Image& image) {
    const std::int64_t size = image.size();
    // The size is taken once, here, while each read goes to the image as it is at that moment.
    return {size < 0 ? 0 : std::uint64_t(size),
            [&image](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
                return image.Read_Block(offset, into, count);
            }};
}

Status SourceCursor::Fill() {
    start_ = position_;
    held_ = std::size_t(std::min<std::uint64_t>(buffer_.size(), source_.size - position_));
    if (held_ == 0)
        return Status::Fail("Fine dei dati");
    if (Status read = source_.read(start_, buffer_.data(), held_); !read) {
        // Marks the buffer empty, so the next call tries the source again instead of giving out
        // bytes that were not read.
        held_ = 0;
        return read;
    }
    return Status::Ok();
}

Status SourceCursor::Byte(std::uint8_t& into) {
    // position_ never moves back before start_, so testing the end of the buffered stretch is
    // enough, also after a Skip.
    if (position_ >= start_ + held_)
        if (Status filled = Fill(); !filled)
            return filled;
    into = buffer_[std::size_t(position_ - start_)];
    ++position_;
    return Status::Ok();
}

Status SourceCursor::Read(std::uint8_t* into, std::size_t count) {
    if (count > left())
        return Status::Fail("Fine dei dati");
    while (count > 0) {
        if (position_ >= start_ + held_) {
            // With a 65536-byte buffer, 100 bytes held and 70000 wanted, the 100 are copied first
            // and the other 69900 go straight to the caller. position_ is then past the buffered
            // stretch, so the next read refills.
            if (count >= buffer_.size()) { // large reads skip the buffer
                if (Status read = source_.read(position_, into, count); !read)
                    return read;
                position_ += count;
                return Status::Ok();
            }
            if (Status filled = Fill(); !filled)
                return filled;
        }
        const std::size_t n = std::min<std::size_t>(count, std::size_t(start_ + held_ - position_));
        std::memcpy(into, buffer_.data() + (position_ - start_), n);
        into += n;
        count -= n;
        position_ += n;
    }
    return Status::Ok();
}

Status SourceCursor::Skip(std::uint64_t count) {
    if (count > left())
        return Status::Fail("Fine dei dati");
    position_ += count;
    return Status::Ok();
}

Status ChangeList::Change(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // held_ never exceeds max_, so the subtraction cannot wrap.
    if (bytes.size() > max_ - held_)
        return Status::Fail("La patch cambia più di " + std::to_string(max_) +
                            " byte, più di quanti se ne tengono in memoria");
    if (!runs_.empty() && offset < runs_.back().offset + runs_.back().bytes.size())
        return Status::Fail("Cambiamenti fuori ordine"); // a reader's fault, not the patch's
    held_ += bytes.size();
    // A change that starts right where the last run ends extends it: 4 bytes at 10, then more at
    // 14, make one run.
    if (!runs_.empty() && offset == runs_.back().offset + runs_.back().bytes.size())
        runs_.back().bytes.insert(runs_.back().bytes.end(), bytes.begin(), bytes.end());
    else
        runs_.push_back({offset, {bytes.begin(), bytes.end()}});
    return Status::Ok();
}

Status ChangeList::Read_Target(std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    if (Status read = image_.read(offset, into, count); !read)
        return read;
    const std::uint64_t end = offset + count;
    // The first run that ends after `offset`.
    auto run = std::partition_point(runs_.begin(), runs_.end(), [offset](const Run& r) {
        return r.offset + r.bytes.size() <= offset;
    });
    for (; run != runs_.end() && run->offset < end; ++run) {
        // For a run of 8 bytes at 100 and a request for 10 at 104, from is 104 and to is 108: the
        // run's last 4 bytes land at the start of `into`.
        const std::uint64_t from = std::max(offset, run->offset);
        const std::uint64_t to = std::min<std::uint64_t>(end, run->offset + run->bytes.size());
        std::memcpy(into + (from - offset), run->bytes.data() + (from - run->offset),
                    std::size_t(to - from));
    }
    return Status::Ok();
}

std::size_t Next_Difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t from,
                            std::size_t count) {
    constexpr std::size_t kBlock = 256; // bytes compared at once before looking closer
    std::size_t i = from;
    // `from` must not exceed `count`, or count - i wraps. With the first difference at 600 of
    // 1000, two equal blocks bring i to 512 and the byte loop finds the rest.
    while (count - i >= kBlock && std::memcmp(a + i, b + i, kBlock) == 0)
        i += kBlock;
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

namespace {

bool Is_Ppf(std::span<const std::uint8_t> head) {
    static constexpr std::array<std::string_view, 3> kMagics = {"PPF10", "PPF20", "PPF30"};
    return std::any_of(kMagics.begin(), kMagics.end(), [head](std::string_view m) {
        return head.size() >= m.size() && std::memcmp(head.data(), m.data(), m.size()) == 0;
    });
}

} // namespace

std::span<const PatchFormatInfo> Patch_Formats() {
    // Static, so the row pointers handed out stay valid. Keep the array size equal to the number
    // of rows: a spare element would have a null detect, which Format_Of_Bytes calls.
    static const std::array<PatchFormatInfo, 4> kFormats = {{
        {PatchFormat::Ppf, "ppf", {".ppf"}, "PPF", Is_Ppf, nullptr, nullptr, nullptr, false},
        {PatchFormat::Xdelta,
         "xdelta",
         {".xdelta", ".vcdiff", ".xd3"},
         "xdelta (VCDIFF)",
         Is_Vcdiff,
         Read_Vcdiff,
         Write_Vcdiff,
         Walk_Vcdiff_Stated,
         true},
        {PatchFormat::Bps,
         "bps",
         {".bps"},
         "BPS",
         Is_Bps,
         Read_Bps,
         Write_Bps,
         Walk_Bps_Stated,
         true},
        {PatchFormat::Ips,
         "ips",
         {".ips"},
         "IPS",
         Is_Ips,
         Read_Ips,
         Write_Ips,
         Walk_Ips_Stated,
         false},
    }};
    return kFormats;
}

const PatchFormatInfo* Format_Named(std::string_view name) {
    const std::string lower = Ascii_Case(name, Case::Lower);
    for (const PatchFormatInfo& f : Patch_Formats())
        if (f.name == lower)
            return &f;
    return nullptr;
}

const PatchFormatInfo* Format_Of_Name(std::string_view path) {
    // Only the file name counts, so "dir.bps/patch" has no extension. Without a slash, npos + 1 is
    // 0 and the whole path is used.
    const std::string lower = Ascii_Case(path.substr(path.find_last_of('/') + 1), Case::Lower);
    const std::size_t dot = lower.find_last_of('.');
    if (dot == std::string::npos)
        return nullptr;
    const std::string_view extension = std::string_view(lower).substr(dot);
    for (const PatchFormatInfo& f : Patch_Formats())
        if (std::find(f.extensions.begin(), f.extensions.end(), extension) != f.extensions.end())
            return &f;
    return nullptr;
}

const PatchFormatInfo* Format_Of_Bytes(std::span<const std::uint8_t> head) {
    for (const PatchFormatInfo& f : Patch_Formats())
        if (f.detect(head))
            return &f;
    return nullptr;
}

Result<const PatchFormatInfo*> Format_Of_Source(const ByteSource& source) {
    // A source shorter than kPatchHeadBytes gives a shorter head, so each detect must check the
    // length itself. A failed read is a failure; an unknown format is a null pointer in a
    // successful result.
    Bytes head(std::size_t(std::min<std::uint64_t>(kPatchHeadBytes, source.size)));
    if (Status read = source.read(0, head.data(), head.size()); !read)
        return read;
    return Format_Of_Bytes(head);
}

std::string Harmless_Text(std::span<const std::uint8_t> bytes, std::size_t maxChars) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && text.size() < maxChars; ++i)
        text.push_back(bytes[i] >= 0x20 && bytes[i] < 0x7F ? char(bytes[i]) : '?');
    return text;
}

} // namespace vt
