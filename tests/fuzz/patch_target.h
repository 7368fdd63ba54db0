#pragma once
// What the fuzz targets of the patch readers share: any bytes give changes or a failure with a
// message; changes lie inside the image in ascending order; the format's own writer, given the
// result, makes a patch that reads back to the same result. Walked without the image, the bytes
// a patch states come in ascending order and, when it reads against the image, are the result's
// there; patch-info's description of them fails only when the walk does (for bytes of this
// format: patch-info tells the format by content).

#include "fuzz_target.h"

#include "patchformat.h"
#include "patchinfo.h"

#include <algorithm>

namespace vt::fuzz {

// The image every patch is read against (the seed corpus was made for it): 4096 bytes.
inline const Bytes& Patch_Image() {
    static const Bytes image = [] {
        Bytes bytes(4096);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = std::uint8_t(i * 31 + (i >> 8));
        return bytes;
    }();
    return image;
}

inline Bytes Read_Into(PatchReader read, std::span<const std::uint8_t> patch, bool force,
                       PatchReport& report) {
    const Bytes& image = Patch_Image();
    const ByteSource source = Memory_Source(image);
    const ByteSource in = Memory_Source(patch);
    ChangeList changes(source, image.size());
    report = read(in, source, changes, {force});
    Bytes result = image;
    std::uint64_t end = 0;
    for (const ChangeList::Run& run : changes.runs()) {
        Require(run.offset >= end && run.offset + run.bytes.size() <= image.size());
        end = run.offset + run.bytes.size();
        std::copy(run.bytes.begin(), run.bytes.end(), result.begin() + std::ptrdiff_t(run.offset));
    }
    if (report.status)
        Require(report.changed == changes.bytes());
    return result;
}

inline void Check_Stated(const PatchFormatInfo& info, std::span<const std::uint8_t> patch,
                         const PatchReport& full, const Bytes& result) {
    std::uint64_t end = 0;
    bool ordered = true, inside = true, same = true;
    const PatchReport stated = info.stated(
        Memory_Source(patch), [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
            ordered = ordered && offset >= end && !bytes.empty();
            end = offset + bytes.size();
            inside = inside && end <= result.size();
            same = same && inside &&
                   std::equal(bytes.begin(), bytes.end(), result.begin() + std::ptrdiff_t(offset));
            return Status::Ok();
        });
    Require(ordered);
    Require(stated.status.ok || !stated.status.error.empty());
    if (full.status.ok)
        Require(stated.status.ok && same);
    // patch-info tells the format by content: bytes of another format are that one's to judge.
    if (info.detect(patch))
        Require(Describe_Stated(Memory_Source(patch)).ok() == stated.status.ok);
}

inline int Fuzz_Patch(PatchFormat format, const std::uint8_t* data, std::size_t size) {
    const auto info =
        std::find_if(Patch_Formats().begin(), Patch_Formats().end(),
                     [format](const PatchFormatInfo& f) { return f.format == format; });
    const bool force = size > 0 && (data[size - 1] & 1);
    PatchReport report;
    const Bytes result = Read_Into(info->read, {data, size}, force, report);
    Check_Stated(*info, {data, size}, report, result);
    if (!report.status) {
        Require(!report.status.error.empty());
        return 0;
    }
    for (const char c : report.names)
        Require(c >= 0x20 && c < 0x7F);
    Bytes again;
    const Status made = info->write(Memory_Source(Patch_Image()), Memory_Source(result),
                                    [&again](std::span<const std::uint8_t> bytes) {
                                        again.insert(again.end(), bytes.begin(), bytes.end());
                                        return Status::Ok();
                                    });
    Require(made.ok);
    Require(info->detect(again));
    PatchReport second;
    Require(Read_Into(info->read, again, false, second) == result);
    Require(second.status.ok);
    return 0;
}

} // namespace vt::fuzz
