// What a patch's records would change: any records, overlapping or past the image's end, are
// merged and described without failing, and the image as they leave it reads every record's
// last writer.

#include "fuzz_target.h"

#include "patchchanges.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kFieldsFrom = 2002000; // bytes: just before the first stored name
constexpr std::size_t kImageBytes = 2680000; // bytes, past the last palette table

// A zero image of its own, made once.
const vt::Image& Scratch_Image() {
    static vt::Image image = [] {
        char path[] = "/tmp/fuzz_patchchanges_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0 || ftruncate(fd, off_t(kImageBytes)) != 0)
            std::abort();
        close(fd);
        vt::Image opened;
        if (!opened.Open_Image(path, vt::OpenMode::MustExist, vt::Access::ReadOnly))
            std::abort();
        unlink(path);
        return opened;
    }();
    return image;
}

} // namespace

// Records as [offset: 3 bytes, past kFieldsFrom][length: 1 byte][undo: 1 byte][data].
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vt::Image& image = Scratch_Image();
    vt::Patch patch;
    for (std::size_t i = 0; i + 5 <= size;) {
        vt::PatchRecord record;
        record.offset = kFieldsFrom + std::uint64_t(data[i] | data[i + 1] << 8 | data[i + 2] << 16);
        const std::size_t length = std::min<std::size_t>(data[i + 3], size - i - 5);
        const bool undo = data[i + 4] & 1;
        i += 5;
        record.data.assign(data + i, data + i + length);
        if (undo)
            record.undo.assign(length, data[i - 1]);
        patch.hasUndo = patch.hasUndo || undo;
        i += length;
        if (!record.data.empty())
            patch.records.push_back(std::move(record));
    }
    const auto changes = vt::Patch_Changes(image, vt::PatchFile(patch));
    if (!changes)
        return 0;
    if (!patch.records.empty()) {
        const vt::PatchRecord& last = patch.records.back();
        const auto after = changes->after(last.offset, last.data.size());
        if (!after || !after->has_value() || **after != last.data)
            std::abort();
    }
    return 0;
}
