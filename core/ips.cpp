#include "ips.h"

#include "byteorder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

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

namespace {

// Each record in the file's order: its offset and its bytes (an RLE record's run spelled out),
// or only its extent when `withData` is false (the bytes then empty). Checks the file's
// structure, and that no record writes past `limit` bytes (the image's size; the error names it).
using RecordEach =
    std::function<Status(std::uint64_t offset, std::uint64_t size, std::span<const std::uint8_t>)>;
Status Walk_Records(const ByteSource& patch, std::uint64_t limit, bool withData,
                    const RecordEach& each) {
    SourceCursor in(patch);
    std::array<std::uint8_t, kMagic.size()> magic{};
    if (patch.size < magic.size() || !in.Read(magic.data(), magic.size()) ||
        !std::equal(kMagic.begin(), kMagic.end(), magic.begin()))
        return Status::Fail("Non è una patch IPS: il file non comincia con \"PATCH\"");
    Bytes data;
    std::uint64_t writes = 0;
    for (std::uint64_t n = 1;; ++n) {
        const std::string where = "il record " + N(n) + " (byte " + N(in.position()) + " del file)";
        std::array<std::uint8_t, 5> head{};
        if (in.left() < kEof.size())
            return Malformed("manca \"EOF\" alla fine");
        if (Status read = in.Read(head.data(), kEof.size()); !read)
            return read;
        if (std::equal(kEof.begin(), kEof.end(), head.begin())) {
            if (in.left() == kTruncation)
                return Status::Fail("La patch IPS accorcia il file (3 byte dopo \"EOF\"): "
                                    "un'immagine non si accorcia");
            if (in.left() > 0)
                return Malformed(N(in.left()) + " byte dopo \"EOF\" (un record che comincia "
                                                "al byte 0x454F46 si legge come \"EOF\")");
            return Status::Ok();
        }
        if (in.left() < 2)
            return Malformed(where + " è incompleto");
        if (Status read = in.Read(head.data() + 3, 2); !read)
            return read;
        const std::uint64_t offset = Load_Be(head.data(), 3);
        std::uint64_t size = Load_Be(head.data() + 3, 2);
        const bool rle = size == 0;
        std::array<std::uint8_t, 3> run{};
        if (rle) {
            if (in.left() < run.size())
                return Malformed(where + " è incompleto");
            if (Status read = in.Read(run.data(), run.size()); !read)
                return read;
            size = Load_Be(run.data(), 2);
            if (size == 0)
                return Malformed(where + " ripete un byte zero volte");
        } else if (in.left() < size) {
            return Malformed(where + " è incompleto");
        }
        if (offset + size > limit)
            return Status::Fail("La patch IPS scrive fino al byte " + N(offset + size) +
                                ", oltre la fine dell'immagine (" + N(limit) +
                                " byte): le patch non allungano l'immagine");
        if (size > kMaxWrites - writes)
            return Malformed("i record scrivono più di " + N(kMaxWrites) + " byte");
        writes += size;
        if (!withData) {
            if (Status skip = in.Skip(rle ? 0 : size); !skip)
                return skip;
            if (Status given = each(offset, size, {}); !given)
                return given;
            continue;
        }
        data.resize(std::size_t(size)); // at most kMaxRecord
        if (rle)
            std::fill(data.begin(), data.end(), run[2]);
        else if (Status read = in.Read(data.data(), data.size()); !read)
            return read;
        if (Status given = each(offset, size, data); !given)
            return given;
    }
}

} // namespace

PatchReport Read_Ips(const ByteSource& patch, const ByteSource& image, ChangeSink& sink,
                     const ReadPatchOptions& /*options*/) {
    PatchReport report;
    report.unchecked = true;
    Target target(image);
    report.status = Walk_Records(
        patch, image.size, true,
        [&target](std::uint64_t offset, std::uint64_t size, std::span<const std::uint8_t> data) {
            if (Status grown = target.Reach(offset + size); !grown)
                return grown;
            std::copy(data.begin(), data.end(), target.at(offset));
            return Status::Ok();
        });
    if (!report.status)
        return report;
    // The result's differences from the image, in order.
    const Bytes& now = target.bytes();
    Bytes was(now.size());
    if (Status read = image.read(0, was.data(), was.size()); !read) {
        report.status = read;
        return report;
    }
    for (std::size_t i = Next_Difference(was.data(), now.data(), 0, now.size()); i < now.size();
         i = Next_Difference(was.data(), now.data(), i, now.size())) {
        std::size_t stop = i + 1;
        while (stop < now.size() && was[stop] != now[stop])
            ++stop;
        if (Status given = sink.Change(i, {now.data() + i, stop - i}); !given) {
            report.status = given;
            return report;
        }
        report.changed += stop - i;
        i = stop;
    }
    return report;
}

PatchReport Walk_Ips_Stated(const ByteSource& patch, const StatedOut& out) {
    PatchReport report;
    report.unchecked = true;
    // Records may come in any order and overlap: where they reach first, then every byte they
    // write (later records winning), handed on in order. Offsets of three bytes and sizes of
    // two keep this within the first 16 MiB and a record.
    constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t low = kNoLimit, high = 0;
    report.status =
        Walk_Records(patch, kNoLimit, false,
                     [&](std::uint64_t offset, std::uint64_t size, std::span<const std::uint8_t>) {
                         low = std::min(low, offset);
                         high = std::max(high, offset + size);
                         return Status::Ok();
                     });
    if (!report.status || high == 0)
        return report;
    try {
        Bytes now(std::size_t(high - low));
        std::vector<bool> written(now.size());
        report.status = Walk_Records(
            patch, kNoLimit, true,
            [&](std::uint64_t offset, std::uint64_t, std::span<const std::uint8_t> data) {
                std::copy(data.begin(), data.end(), now.begin() + std::ptrdiff_t(offset - low));
                std::fill_n(written.begin() + std::ptrdiff_t(offset - low), data.size(), true);
                return Status::Ok();
            });
        for (std::size_t i = 0; report.status && i < now.size();) {
            if (!written[i]) {
                ++i;
                continue;
            }
            std::size_t stop = i + 1;
            while (stop < now.size() && written[stop])
                ++stop;
            report.status = out(low + i, {now.data() + i, stop - i});
            i = stop;
        }
    } catch (const std::bad_alloc&) {
        report.status = Status::Fail("Memoria insufficiente per leggere la patch");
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
