// The base of the journal: reading it, and folding old records into it.

#include "journalfile.h"

#include "fileio.h"
#include "journalcodec.h"
#include "journalplace.h"

#include <cerrno>
#include <new>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace vt::journal {

namespace {

// Walks the base's runs {offset, length, bytes} from `in`, which ends at `end`: `run(offset,
// length)` takes or skips the bytes and says whether to go on. A run cut short ends the walk
// quietly; a failed read is returned.
template <typename Run>
Status Walk_Base(Sequence& in, std::uint64_t end, int lengthBytes, Run&& run) {
    while (in.position() < end) {
        std::uint64_t offset = 0, length = 0;
        if (!in.U(8, offset) || !in.U(lengthBytes, length) || length > end - in.position() ||
            !run(offset, length))
            break;
    }
    return in.failure();
}

// Calls `add(at, stop)` for each part of [offset, offset + length) that no run of `runs` (by
// offset, disjoint, `runLength(run)` bytes each) covers yet, in order; `add` may add runs.
template <typename Runs, typename Length, typename Add>
void For_Each_Uncovered(Runs& runs, std::uint64_t offset, std::uint64_t length, Length&& runLength,
                        Add&& add) {
    std::uint64_t at = offset;
    const std::uint64_t end = offset + length;
    while (at < end) {
        auto next = runs.upper_bound(at);
        if (next != runs.begin()) {
            const auto prev = std::prev(next);
            if (prev->first + runLength(prev->second) > at) { // covered: skip to its end
                at = prev->first + runLength(prev->second);
                continue;
            }
        }
        const std::uint64_t stop = next == runs.end() ? end : std::min(end, next->first);
        add(at, stop);
        at = stop;
    }
}

} // namespace

Result<Layout> File::Base_Layout() {
    // Where the bytes lie, never the bytes themselves: a base of any size costs its runs.
    Layout layout;
    const std::uint64_t end = kHeaderBytes + baseLength_;
    Sequence in(*this, kHeaderBytes, end);
    const Status walked =
        Walk_Base(in, end, version_ == 1 ? 4 : 8, [&](std::uint64_t offset, std::uint64_t length) {
            const std::uint64_t filePos = in.position();
            For_Each_Uncovered(
                layout, offset, length, [](const Source& run) { return run.length; },
                [&](std::uint64_t at, std::uint64_t stop) {
                    layout.emplace(at, Source{stop - at, filePos + (at - offset)});
                });
            return in.Skip(length);
        });
    if (!walked)
        return walked;
    return layout;
}

void Add_Old_Bytes(Layout& layout, const Record& record) {
    for (const Range& range : record.ranges)
        For_Each_Uncovered(
            layout, range.offset, range.length, [](const Source& run) { return run.length; },
            [&](std::uint64_t at, std::uint64_t stop) {
                layout.emplace(at, Source{stop - at, range.dataAt + (at - range.offset)});
            });
}

Status File::Fold(const std::vector<Record>& records, std::size_t keepFrom) {
    // Where each byte of the new base comes from in this file, never the bytes themselves: a
    // base of any size is folded in bounded memory.
    auto base = Base_Layout();
    if (!base)
        return base.status();
    Layout layout = std::move(base).value();
    // The folded saves' old bytes where the base has none yet.
    for (std::size_t i = 0; i < keepFrom && i < records.size(); ++i)
        Add_Old_Bytes(layout, records[i]);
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
                return copy(keptFrom, size_ - keptFrom);
            });
        !written)
        return written;
    // The old descriptor still names the old file.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return Journal_Failure(path_, errno);
    // A fold as root leaves the journal to the image's owner; the new file is in place either way,
    // so its failure is told only after the swap.
    Status owned = Keep_Owner(fd, fd_.get());
    fd_ = Fd(fd);
    version_ = 2;
    firstId_ = newFirst;
    baseLength_ = baseLength;
    size_ = head.size() + baseLength + (size_ - keptFrom);
    return owned;
}

} // namespace vt::journal
