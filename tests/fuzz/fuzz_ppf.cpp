// The PPF readers: any bytes give a patch or a failure, the same from memory as streamed from a
// file; a patch survives being written as 3.0 and read again, and checking it against an image
// never fails hard.

#include "fuzz_target.h"

#include "image.h"
#include "ppf.h"

#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The patch as a file of its own (Memory_File holds the image).
std::string Patch_File(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("vt-fuzz-ppf", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        std::abort();
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto patch = vt::Parse_Ppf(std::span(data, size));
    const vt::OpenedPatch streamed = vt::Open_Patch(Patch_File(data, size));
    vt::fuzz::Require(streamed.status.ok == patch.ok());
    if (!patch) {
        vt::fuzz::Require(!patch.error().empty() && !streamed.status.error.empty());
        return 0;
    }
    vt::fuzz::Require(streamed.patch->records() == patch->records.size());
    vt::Patch three = *patch;
    three.version = 3;
    three.originalSize.reset();
    if (three.fileIdDiz && three.fileIdDiz->size() > 0xFFFF)
        three.fileIdDiz->resize(0xFFFF);
    if (!three.hasUndo)
        for (vt::PatchRecord& r : three.records)
            r.undo.clear();
    const vt::Bytes encoded = vt::Encode_Ppf3(three);
    const auto again = vt::Parse_Ppf(encoded);
    vt::fuzz::Require(again.ok());
    vt::fuzz::Require(again->records.size() >= three.records.size());
    vt::fuzz::Require(again->description == three.description);

    static const std::vector<std::uint8_t> image(64 * 1024, 0x5A);
    vt::Image open;
    if (!open.Open_Image(vt::fuzz::Memory_File(image.data(), image.size()), vt::OpenMode::MustExist,
                         vt::Access::ReadOnly))
        return 0;
    for (const bool undo : {false, true}) {
        const vt::PatchPlan plan = vt::Check_Patch(open, *streamed.patch, undo, true);
        vt::fuzz::Require(plan.status.ok || !plan.status.error.empty());
        for (const std::uint64_t sector : plan.damaged)
            vt::fuzz::Require((sector + 1) * 2352 <= image.size());
    }
    return 0;
}
