#include "ips.h"

#include "byteorder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace vt {

namespace {

constexpr std::array<std::uint8_t, 5> kMagic = {'P', 'A', 'T', 'C', 'H'};
constexpr std::array<std::uint8_t, 3> kEof = {'E', 'O', 'F'};
constexpr std::size_t kTruncation = 3;        // bytes of the length some writers add after "EOF"
constexpr std::size_t kMaxRecord = 0xFFFF;    // bytes of one record
constexpr std::uint64_t kMaxWrites = 1 << 26; // bytes all records may write, overlaps counted
constexpr std::size_t kWorthRecord = 6;       // shorter unchanged gaps stay inside a record

std::string N(std::uint64_t n) {
    return std::to_string(n);
}

Status Malformed(const std::string& what) {
    return Status::Fail("Patch IPS non valida: " + what);
}

// The image's first bytes with the records written over them, grown as records reach further.
class Target {
  public:
    explicit Target(const ByteSource& image) : image_(image) {}
    Status Reach(std::uint64_t end) {
        if (end <= bytes_.size())
            return Status::Ok();
        const std::size_t from = bytes_.size();
        bytes_.resize(std::size_t(end));
        return image_.read(from, bytes_.data() + from, bytes_.size() - from);
    }
    std::uint8_t* at(std::uint64_t offset) { return bytes_.data() + offset; }
    const Bytes& bytes() const { return bytes_; }

  private:
    const ByteSource& image_;
    Bytes bytes_;
};

} // namespace

bool Is_Ips(std::span<const std::uint8_t> head) {
    return head.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

PatchReport Read_Ips(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                     const ReadPatchOptions& /*options*/) {
    PatchReport report;
    report.unchecked = true;
    const auto fail = [&report](Status why) {
        report.status = std::move(why);
        return report;
    };
    SourceCursor in(patch);
    std::array<std::uint8_t, kMagic.size()> magic{};
    if (patch.size < magic.size() || !in.Read(magic.data(), magic.size()) ||
        !std::equal(kMagic.begin(), kMagic.end(), magic.begin()))
        return fail(Status::Fail("Non è una patch IPS: il file non comincia con \"PATCH\""));
    Target target(image);
    std::uint64_t writes = 0;
    for (std::uint64_t n = 1;; ++n) {
        const std::string where = "il record " + N(n) + " (byte " + N(in.position()) + " del file)";
        std::array<std::uint8_t, 5> head{};
        if (in.left() < kEof.size())
            return fail(Malformed("manca \"EOF\" alla fine"));
        if (Status read = in.Read(head.data(), kEof.size()); !read)
            return fail(read);
        if (std::equal(kEof.begin(), kEof.end(), head.begin())) {
            if (in.left() == kTruncation)
                return fail(Status::Fail("La patch IPS accorcia il file (3 byte dopo \"EOF\"): "
                                         "un'immagine non si accorcia"));
            if (in.left() > 0)
                return fail(Malformed(N(in.left()) + " byte dopo \"EOF\" (un record che comincia "
                                                     "al byte 0x454F46 si legge come \"EOF\")"));
            break;
        }
        if (in.left() < 2)
            return fail(Malformed(where + " è incompleto"));
        if (Status read = in.Read(head.data() + 3, 2); !read)
            return fail(read);
        const std::uint64_t offset = Load_Be(head.data(), 3);
        std::uint64_t size = Load_Be(head.data() + 3, 2);
        const bool rle = size == 0;
        std::array<std::uint8_t, 3> run{};
        if (rle) {
            if (in.left() < run.size())
                return fail(Malformed(where + " è incompleto"));
            if (Status read = in.Read(run.data(), run.size()); !read)
                return fail(read);
            size = Load_Be(run.data(), 2);
            if (size == 0)
                return fail(Malformed(where + " ripete un byte zero volte"));
        } else if (in.left() < size) {
            return fail(Malformed(where + " è incompleto"));
        }
        if (offset + size > image.size)
            return fail(Status::Fail("La patch IPS scrive fino al byte " + N(offset + size) +
                                     ", oltre la fine dell'immagine (" + N(image.size) +
                                     " byte): le patch non allungano l'immagine"));
        if (size > kMaxWrites - writes)
            return fail(Malformed("i record scrivono più di " + N(kMaxWrites) + " byte"));
        writes += size;
        if (Status grown = target.Reach(offset + size); !grown)
            return fail(grown);
        if (rle)
            std::memset(target.at(offset), run[2], std::size_t(size));
        else if (Status read = in.Read(target.at(offset), std::size_t(size)); !read)
            return fail(read);
    }
    // The result's differences from the image, in order.
    const Bytes& now = target.bytes();
    Bytes was(now.size());
    if (Status read = image.read(0, was.data(), was.size()); !read)
        return fail(read);
    for (std::size_t i = Next_Difference(was.data(), now.data(), 0, now.size()); i < now.size();
         i = Next_Difference(was.data(), now.data(), i, now.size())) {
        std::size_t stop = i + 1;
        while (stop < now.size() && was[stop] != now[stop])
            ++stop;
        if (Status given = sink.Change(i, {now.data() + i, stop - i}); !given)
            return fail(given);
        report.changed += stop - i;
        i = stop;
    }
    return report;
}

Status Write_Ips(const ByteSource& original, const ByteSource& modified, const PatchOut& out) {
    if (original.size != modified.size)
        return Status::Fail("Le due immagini hanno dimensioni diverse (" + N(original.size) +
                            " e " + N(modified.size) + " byte)");
    // Past the reach first, so that a refusal hands on nothing.
    const std::uint64_t reach = std::min(original.size, kIpsReach);
    {
        constexpr std::size_t kBlock = 1 << 20;
        Bytes a(kBlock), b(kBlock);
        for (std::uint64_t at = reach; at < original.size; at += kBlock) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kBlock, original.size - at));
            if (Status read = original.read(at, a.data(), n); !read)
                return read;
            if (Status read = modified.read(at, b.data(), n); !read)
                return read;
            if (const std::size_t i = Next_Difference(a.data(), b.data(), 0, n); i < n)
                return Status::Fail("Il byte " + N(at + i) +
                                    " cambia, ma una patch IPS non va "
                                    "oltre i primi 16 MiB (" +
                                    N(kIpsReach) + " byte)");
        }
    }
    Bytes was(static_cast<std::size_t>(reach)), now(static_cast<std::size_t>(reach));
    if (Status read = original.read(0, was.data(), was.size()); !read)
        return read;
    if (Status read = modified.read(0, now.data(), now.size()); !read)
        return read;
    Bytes patch(kMagic.begin(), kMagic.end());
    const auto record = [&](std::uint64_t offset, std::size_t size) {
        Append_Be(patch, offset, 3);
        Append_Be(patch, size, 2);
        patch.insert(patch.end(), now.begin() + std::ptrdiff_t(offset),
                     now.begin() + std::ptrdiff_t(offset + size));
    };
    for (std::size_t i = Next_Difference(was.data(), now.data(), 0, now.size()); i < now.size();
         i = Next_Difference(was.data(), now.data(), i, now.size())) {
        std::size_t stop = i + 1;
        for (std::size_t same = 0; stop < now.size(); ++stop) {
            same = was[stop] == now[stop] ? same + 1 : 0;
            if (same == kWorthRecord) {
                stop -= kWorthRecord - 1;
                break;
            }
        }
        for (std::size_t at = i; at < stop;) {
            std::size_t from = at;
            if (from == kIpsEofOffset) // would read as "EOF": start one byte earlier
                --from;
            const std::size_t size = std::min(kMaxRecord, stop - from);
            record(from, size);
            at = from + size;
        }
        i = stop;
    }
    patch.insert(patch.end(), kEof.begin(), kEof.end());
    return out(patch);
}

} // namespace vt
