// What changed bytes mean: any set of changes to an image, near the fields or far from them, is
// described without failing, and every changed byte is accounted for at most once.

#include "fuzz_target.h"

#include "changes.h"
#include "sector.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t kFieldsFrom = 2002000; // bytes: just before the first stored name
constexpr std::size_t kSpan = 680000;        // bytes after it, past the last palette table

vt::SideReader From(const vt::Bytes& bytes) {
    return [&bytes](std::uint64_t offset,
                    std::size_t count) -> vt::Result<std::optional<vt::Bytes>> {
        if (offset + count > bytes.size())
            return vt::Status::Fail("past the end");
        return std::optional<vt::Bytes>(vt::Bytes(bytes.begin() + std::ptrdiff_t(offset),
                                                  bytes.begin() + std::ptrdiff_t(offset + count)));
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The image ends anywhere in the last sectors, a partial sector included.
    const std::size_t imageSize = kFieldsFrom + kSpan + (data[0] | data[1] << 8) % 8000;
    // Both sides stay allocated across runs; only the bytes a run pokes are compared and reset.
    static vt::Bytes before(kFieldsFrom + kSpan + 8000, 0);
    static vt::Bytes after = before;
    before.resize(imageSize);
    after.resize(imageSize);
    std::size_t low = imageSize, high = 0;
    for (std::size_t i = 2; i + 4 <= size;) {
        const std::size_t at = kFieldsFrom + (data[i] | data[i + 1] << 8 | data[i + 2] << 16) %
                                                 (imageSize - kFieldsFrom);
        const std::size_t length = std::min<std::size_t>(data[i + 3] % 64, imageSize - at);
        i += 4;
        for (std::size_t k = 0; k < length && i < size; ++k, ++i) {
            after[at + k] = data[i];
            low = std::min(low, at + k);
            high = std::max(high, at + k + 1);
        }
    }
    vt::ChangeCollector collector(From(before), From(after), imageSize);
    std::size_t changed = 0;
    for (std::size_t i = low; i < high;) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < high && before[j] != after[j])
            ++j;
        vt::fuzz::Require(collector.Add(i, j - i).ok);
        changed += j - i;
        i = j;
    }
    const auto report = collector.Finish();
    vt::fuzz::Require(report.ok());
    vt::fuzz::Require(report->otherBytes <= changed);
    vt::fuzz::Require(std::is_sorted(report->otherSectors.begin(), report->otherSectors.end()));
    for (std::uint64_t s : report->checkByteSectors)
        vt::fuzz::Require(
            !std::binary_search(report->otherSectors.begin(), report->otherSectors.end(), s));
    for (const vt::PaletteChange& c : report->palettes)
        vt::fuzz::Require(c.old.has_value() && *c.old != c.now && c.now.size() == 4);
    for (std::size_t i = low; i < high; ++i)
        after[i] = 0;
    return 0;
}
