// Checking what the image holds over a record's stretches, and writing one side of them, window
// by window in bounded memory.

#include "journalfile.h"

#include "alignedbuffer.h"
#include "faults.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt::journal {

namespace {

constexpr std::uint64_t kCheckWindow = std::uint64_t(4) << 20; // image bytes compared at once

// The parts of `steps` inside one window of the image: the state before them, after them, and
// whether each byte of the image held some boundary's value.
class Window {
  public:
    explicit Window(std::uint64_t size)
        : covered_(size), start_(size), cur_(size), piece_(size), held_(size), ok_(size) {}

    // Builds the window [begin, end); false when no step touches it.
    Result<bool> Load(File& file, const std::vector<Step>& steps, std::uint64_t begin,
                      std::uint64_t end) {
        begin_ = begin;
        end_ = end;
        lo_ = end;
        hi_ = begin;
        std::memset(covered_.data(), 0,
                    std::size_t(std::min<std::uint64_t>(end - begin, covered_.size())));
        // The state before: the other side of the first step that covers a byte, so the steps
        // are laid down last to first.
        for (auto s = steps.rbegin(); s != steps.rend(); ++s)
            if (Status laid = Lay(file, *s, !s->newSide, start_, true); !laid)
                return laid;
        return lo_ < hi_;
    }
    // The state after the steps into cur_, noting where the image held a boundary's value.
    Status Walk(File& file, const std::vector<Step>& steps, const std::uint8_t* image) {
        const std::size_t n = std::size_t(hi_ - begin_);
        std::memcpy(cur_.data(), start_.data(), n);
        for (std::size_t i = std::size_t(lo_ - begin_); i < n; ++i)
            ok_.data()[i] = covered_.data()[i] && image[i] == cur_.data()[i];
        image_ = image;
        for (const Step& s : steps)
            if (Status laid = Lay(file, s, s.newSide, cur_, false); !laid)
                return laid;
        image_ = nullptr;
        return Status::Ok();
    }
    // The state after the steps, without an image to compare.
    Status End(File& file, const std::vector<Step>& steps) {
        std::memcpy(cur_.data(), start_.data(), std::size_t(hi_ - begin_));
        for (const Step& s : steps)
            if (Status laid = Lay(file, s, s.newSide, cur_, false); !laid)
                return laid;
        return Status::Ok();
    }

    std::uint64_t lo() const { return lo_; }
    std::uint64_t hi() const { return hi_; }
    bool covered(std::uint64_t at) const { return covered_.data()[at - begin_] != 0; }
    const std::uint8_t* start() const { return start_.data(); }
    const std::uint8_t* end() const { return cur_.data(); }
    const std::uint8_t* ok() const { return ok_.data(); }
    std::uint8_t* held() { return held_.data(); }

  private:
    // Lays one side of a step's stretches inside the window onto `into`.
    Status Lay(File& file, const Step& step, bool newSide, AlignedBuffer& into, bool cover) {
        const auto& ranges = step.record->ranges;
        auto it = std::partition_point(ranges.begin(), ranges.end(), [&](const Range& r) {
            return r.offset + r.length <= begin_;
        });
        for (; it != ranges.end() && it->offset < end_; ++it) {
            const std::uint64_t from = std::max(it->offset, begin_);
            const std::uint64_t to = std::min(it->offset + it->length, end_);
            const std::uint64_t at = it->dataAt + (newSide ? it->length : 0) + (from - it->offset);
            const std::size_t n = std::size_t(to - from);
            std::uint8_t* dest = into.data() + (from - begin_);
            if (Status read = file.Read_At(at, piece_.data(), n); !read)
                return read;
            std::memcpy(dest, piece_.data(), n);
            if (cover) {
                std::memset(covered_.data() + (from - begin_), 1, n);
                lo_ = std::min(lo_, from);
                hi_ = std::max(hi_, to);
            } else if (image_) {
                for (std::size_t i = 0; i < n; ++i)
                    ok_.data()[from - begin_ + i] |= image_[from - begin_ + i] == dest[i];
            }
        }
        return Status::Ok();
    }

    AlignedBuffer covered_, start_, cur_, piece_, held_, ok_;
    const std::uint8_t* image_ = nullptr;
    std::uint64_t begin_ = 0, end_ = 0, lo_ = 0, hi_ = 0;
};

// Room for one window over [lo, hi): a small change needs no more than its span.
std::uint64_t Window_Bytes(std::uint64_t lo, std::uint64_t hi) {
    const std::uint64_t begin = lo / kCheckWindow * kCheckWindow;
    return std::min(kCheckWindow, hi - begin);
}

// The span of the image that some steps touch.
std::pair<std::uint64_t, std::uint64_t> Extent(const std::vector<Step>& steps) {
    std::uint64_t lo = ~std::uint64_t(0), hi = 0;
    for (const Step& s : steps)
        if (!s.record->ranges.empty()) {
            lo = std::min(lo, s.record->ranges.front().offset);
            hi = std::max(hi, s.record->ranges.back().offset + s.record->ranges.back().length);
        }
    return {lo, hi};
}

// Builds each window of the image that `steps` touch, in order, and hands it to
// `each(window, first byte of the window)`; the first failure ends the walk and is returned.
template <typename Each>
Status For_Each_Window(File& file, const std::vector<Step>& steps, Each&& each) {
    const auto [lo, hi] = Extent(steps);
    if (lo >= hi)
        return Status::Ok();
    Window window(Window_Bytes(lo, hi));
    for (std::uint64_t begin = lo / kCheckWindow * kCheckWindow; begin < hi;
         begin += kCheckWindow) {
        auto touched = window.Load(file, steps, begin, begin + kCheckWindow);
        if (!touched)
            return touched.status();
        if (*touched)
            if (Status done = each(window, begin); !done)
                return done;
    }
    return Status::Ok();
}

} // namespace

Status Check_Record(const Image& image, File& file, const Record& record) {
    const std::uint64_t size = Image_Size(image);
    for (const Range& r : record.ranges)
        if (r.offset > size || r.length > size - r.offset)
            return file.Unusable("descrive le " + Stretch_Text(r.offset, r.length) +
                                 ", fuori dall'immagine (salvataggio " + Entry_Text(record.entry) +
                                 ")");
    return file.Check_Data(record);
}

Result<Holds> What_Image_Holds(const Image& image, File& file, const std::vector<Step>& steps) {
    for (const Step& s : steps)
        if (Status checked = Check_Record(image, file, *s.record); !checked)
            return checked;
    Holds holds;
    bool allStart = true, allEnd = true, between = true;
    const Status looked = For_Each_Window(file, steps, [&](Window& window, std::uint64_t begin) {
        const std::uint64_t from = window.lo();
        const std::size_t n = std::size_t(window.hi() - from);
        std::uint8_t* held = window.held() + (from - begin);
        if (Status read = Read_Image(image, from, held, n); !read)
            return read;
        if (Status walked = window.Walk(file, steps, window.held()); !walked)
            return walked;
        for (std::uint64_t at = from; at < window.hi(); ++at) {
            if (!window.covered(at))
                continue;
            const std::size_t i = std::size_t(at - begin);
            allStart = allStart && held[at - from] == window.start()[i];
            allEnd = allEnd && held[at - from] == window.end()[i];
            if (between && !window.ok()[i]) {
                between = false;
                holds.foreignAt = at;
                holds.foreignLength = 1;
                while (at + 1 < window.hi() && window.covered(at + 1) &&
                       !window.ok()[i + holds.foreignLength]) {
                    ++at;
                    ++holds.foreignLength;
                }
            }
        }
        return Status::Ok();
    });
    if (!looked)
        return looked;
    holds.kind = allStart  ? Holds::Start
                 : allEnd  ? Holds::End
                 : between ? Holds::Between
                           : Holds::Foreign;
    return holds;
}

Status Write_Steps(Image& image, File& file, const std::vector<Step>& steps, bool start) {
    const Status written = For_Each_Window(file, steps, [&](Window& window, std::uint64_t begin) {
        if (!start)
            if (Status ended = window.End(file, steps); !ended)
                return ended;
        const std::uint8_t* bytes = start ? window.start() : window.end();
        // Each covered stretch with one write.
        for (std::uint64_t at = window.lo(); at < window.hi();) {
            if (!window.covered(at)) {
                ++at;
                continue;
            }
            std::uint64_t stop = at;
            while (stop < window.hi() && window.covered(stop))
                ++stop;
            if (Status put = image.Write_Bytes(
                    ImagePos(at + 1), std::span(bytes + (at - begin), std::size_t(stop - at)));
                !put)
                return put;
            Save_Step();
            at = stop;
        }
        return Status::Ok();
    });
    if (!written)
        return written;
    if (Status flushed = image.Flush(); !flushed)
        return flushed;
    Save_Step();
    return Status::Ok();
}

} // namespace vt::journal
