/*
 * Reads a patch and reports what it would change, writing nothing. A PPF patch goes through
 * Walk_Ppf, which lays its records over one window of the image at a time. Other formats are
 * decoded into a ChangeList when there is an image, or handed over as bare stretches when there is
 * none. Each path feeds a ChangeCollector, whose Finish must come after the last stretch because
 * values are read back through the two side readers given to it. On the paths that may lack an
 * image, a FieldZone keeps the bytes those readers need. Describe_Patch_File picks the path from
 * the patch's content and from whether an image was given.
 */
#include "patchinfo.h"

#include "alignedbuffer.h"
#include "bps.h"
#include "byteorder.h"
#include "fileio.h"
#include "patchmake.h"
#include "sector.h"
#include "teamimport.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <vector>

#include <zlib.h>

namespace vt {

namespace {

// Walk_Ppf holds three buffers of this size, 48 MiB in all, and goes through all the records once
// for each window reached. A smaller window saves memory but costs more passes.
constexpr std::uint64_t kWindowBytes = std::uint64_t(16) << 20; // image bytes looked at per pass
// The message in Describe_Stated prints this shifted right by 30, so a limit that is not a whole
// number of GiB would be shown rounded down.
constexpr std::uint64_t kStatedReach = std::uint64_t(2) << 30;  // bytes: twice the largest CD

// The stretch of the image that holds every field of the game: their bytes are kept whole while
// the patch is walked, so that a change's old and new values can be named afterwards.
struct FieldZone {
    // Half-open: `end` is the first offset past the zone. The four vectors below have `end -
    // begin` entries and are indexed by offset minus `begin`.
    std::uint64_t begin = 0, end = 0; // 0-based
    Bytes now, old;
    // Flags are kept apart from the values because 0 is a valid byte, so a zeroed entry in `now`
    // or `old` cannot mean "unknown" by itself.
    std::vector<std::uint8_t> nowKnown, oldKnown;

    FieldZone() {
        std::tie(begin, end) = Field_Span();
        now.assign(end - begin, 0);
        old = now;
        nowKnown.assign(end - begin, 0);
        oldKnown = nowKnown;
    }
    // Declaring this also leaves the type without a move constructor, so a zone keeps its address
    // for as long as the lambdas of Before and After hold `this`.
    FieldZone(const FieldZone&) = delete; // its readers point at it
    bool holds(std::uint64_t offset) const { return offset >= begin && offset < end; }

    // A byte the patch writes: its new value, and its old one when the patch carries it.
    void Note(std::uint64_t at, std::uint8_t value, const std::uint8_t* was) {
        // Bytes outside the zone are dropped here, so the memory used does not grow with the
        // patch.
        if (!holds(at))
            return;
        now[at - begin] = value;
        nowKnown[at - begin] = 1;
        // With `was` null the old side stays as it was, and Before without an image answers
        // "unknown" for this byte. A second write to the same offset replaces the earlier value.
        if (was) {
            old[at - begin] = *was;
            oldKnown[at - begin] = 1;
        }
    }

    // The bytes before the patch: the image's; without one, the old values kept, or unknown.
    SideReader Before(const Image* image) const {
        // The lambda keeps `this` and the bare `image` pointer, so the zone and the image must
        // both outlive the reader.
        return
            [this, image](std::uint64_t offset, std::size_t count) -> Result<std::optional<Bytes>> {
                if (image) {
                    // Offsets here count from 0 and ImagePos from 1, hence the added one.
                    ReadResult read = image->Read_Bytes(ImagePos(offset + 1), count);
                    if (!read.status)
                        return read.status;
                    return std::optional<Bytes>(std::move(read.bytes));
                }
                Bytes bytes(count);
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint64_t at = offset + i;
                    // One unknown byte makes the whole answer empty, so a field of several bytes
                    // is never shown with part of its old value made up.
                    if (!holds(at) || !oldKnown[at - begin])
                        return std::optional<Bytes>();
                    bytes[i] = old[at - begin];
                }
                return std::optional<Bytes>(std::move(bytes));
            };
    }

    // The bytes after it: the new values kept, over the image's; without an image, unknown
    // unless every byte was kept.
    SideReader After(const Image* image) const {
        return
            [this, image](std::uint64_t offset, std::size_t count) -> Result<std::optional<Bytes>> {
                Bytes bytes(count, 0);
                // The image's bytes are laid down first and the patch's go over them, so a field
                // the patch changes only in part still reads whole.
                if (image) {
                    ReadResult read = image->Read_Bytes(ImagePos(offset + 1), count);
                    if (!read.status)
                        return read.status;
                    bytes = std::move(read.bytes);
                }
                for (std::size_t i = 0; i < count; ++i) {
                    const std::uint64_t at = offset + i;
                    // The zone test must come first: for an offset below `begin` the subtraction
                    // would wrap and index far outside the vector.
                    const bool known = holds(at) && nowKnown[at - begin];
                    if (known)
                        bytes[i] = now[at - begin];
                    else if (!image)
                        return std::optional<Bytes>();
                }
                return std::optional<Bytes>(std::move(bytes));
            };
    }
};

} // namespace

std::string State_Name(PatchState state) {
    switch (state) {
    case PatchState::Applicable:
        return "applicable";
    case PatchState::Applied:
        return "applied";
    case PatchState::PartlyApplied:
        return "partly-applied";
    case PatchState::OtherImage:
        return "other-image";
    }
    // Reached only by a value that is none of the four enumerators; the name is then empty.
    return {};
}

// Goes over the records once to find the windows they reach, then once more for each window to
// fill the buffers. The spans given to `each` point into buffers that the next window overwrites,
// so a callback must copy what it wants to keep. A failure from `each` ends the walk and is
// returned as it is.
Status Walk_Ppf(const PatchFile& patch, const Image* image, const PpfStretch& each) {
    try {
        // Which windows of the image the records reach, so that only those are walked.
        std::vector<std::uint64_t> windows;
        if (Status walked = patch.For_Each([&windows](const RecordView& r) {
                // An empty record would break the loop below: at offset 0 the "last byte" would be
                // 0 - 1, which wraps to the largest value and asks for a near endless list of
                // windows.
                if (r.data.empty())
                    return Status::Ok();
                // A record may cross a window's edge and is then listed under each window it
                // touches. Ten bytes at offset 16777210 end at 16777219, so with windows of
                // 16777216 bytes they give windows 0 and 1.
                for (std::uint64_t w = r.offset / kWindowBytes;
                     w <= (r.offset + r.data.size() - 1) / kWindowBytes; ++w)
                    windows.push_back(w);
                return Status::Ok();
            });
            !walked)
            return walked;
        // Sorting gives the callback its increasing offsets, and dropping duplicates keeps a
        // window with many records from being walked many times.
        std::sort(windows.begin(), windows.end());
        windows.erase(std::unique(windows.begin(), windows.end()), windows.end());
        // A negative size counts as 0. Without an image the limit is the largest value, so the
        // check against the image's end further down never fires.
        const std::uint64_t imageSize =
            image ? std::uint64_t(std::max<std::int64_t>(image->size(), 0)) : UINT64_MAX;
        // The buffers are not cleared between windows. Leftover bytes do no harm because only
        // ranges listed in `spans`, written in the current pass, are handed on.
        AlignedBuffer now(kWindowBytes), old(kWindowBytes), held(kWindowBytes);
        const bool hasUndo = patch.header().hasUndo;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> spans; // the records' in a window
        for (std::uint64_t w : windows) {
            const std::uint64_t begin = w * kWindowBytes;
            const std::uint64_t stop = begin + kWindowBytes;
            spans.clear();
            if (Status walked = patch.For_Each([&](const RecordView& r) {
                    // Cuts the record to this window. Ten bytes at 16777210 seen from window 1
                    // become 16777216 to 16777220: four bytes, copied from index 6 of the record
                    // to index 0 of the buffer.
                    const std::uint64_t from = std::max(begin, r.offset);
                    const std::uint64_t to = std::min(stop, r.offset + r.data.size());
                    if (from >= to)
                        return Status::Ok();
                    // Later records win where they overlap: each writes over the ones before.
                    std::copy(r.data.begin() + std::ptrdiff_t(from - r.offset),
                              r.data.begin() + std::ptrdiff_t(to - r.offset),
                              now.data() + (from - begin));
                    // Undo bytes go down in the same order as the data, so where records overlap
                    // the old and new values at an offset come from the same record. The same
                    // indexes serve both, so `undo` must be as long as `data`.
                    if (hasUndo)
                        std::copy(r.undo.begin() + std::ptrdiff_t(from - r.offset),
                                  r.undo.begin() + std::ptrdiff_t(to - r.offset),
                                  old.data() + (from - begin));
                    spans.emplace_back(from, to);
                    return Status::Ok();
                });
                !walked)
                return walked;
            // The bytes the patch writes in this window, as disjoint stretches.
            std::sort(spans.begin(), spans.end());
            std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
            // With the spans sorted by start, comparing with the last one merged is enough.
            // Touching spans join too: 10-20 and 20-25 give 10-25. The maximum matters when one
            // lies inside another: 10-30 followed by 12-15 must still end at 30.
            for (const auto& span : spans) {
                if (!merged.empty() && span.first <= merged.back().second)
                    merged.back().second = std::max(merged.back().second, span.second);
                else
                    merged.push_back(span);
            }
            for (const auto& [from, to] : merged) {
                // Checked as each stretch comes up, so `each` may already have received earlier
                // ones when this fails. The position shown counts from 1 and is the first one
                // outside: for an image of 1000 bytes and a stretch 990-1010 it is 1001.
                if (to > imageSize)
                    return Status::Fail("La patch scrive alla posizione " +
                                        std::to_string(std::max(from, imageSize) + 1) +
                                        ", oltre la fine dell'immagine");
                const std::size_t at = std::size_t(from - begin), n = std::size_t(to - from);
                if (image)
                    if (Status read = image->Read_Block(from, held.data() + at, n); !read)
                        return read;
                // An empty span for `old` or `held` tells the callback that the patch has no undo
                // data or that there is no image. It must not index them in that case.
                if (Status done = each(from, std::span(now.data() + at, n),
                                       hasUndo ? std::span<const std::uint8_t>(old.data() + at, n)
                                               : std::span<const std::uint8_t>(),
                                       image ? std::span<const std::uint8_t>(held.data() + at, n)
                                             : std::span<const std::uint8_t>());
                    !done)
                    return done;
            }
        }
    } catch (const std::bad_alloc&) {
        // `each` runs inside the try block, so an allocation that fails in the callback ends up
        // here as well.
        return Status::Fail("Memoria insufficiente per leggere la patch");
    }
    return Status::Ok();
}

// Takes each written byte from Walk_Ppf, keeps it in the zone, counts how it compares with the
// image and the undo data, and passes on only the changed stretches. The state is worked out from
// those counts at the end.
Result<PatchInfo> Describe_Ppf(const PatchFile& patch, const Image* image) {
    PatchInfo info;
    info.format = "ppf" + std::to_string(patch.header().version);
    if (!patch.header().description.empty())
        info.description = patch.header().description;
    try {
        // Costs one more pass over the records, made only when no image gives the size. It is
        // rounded up to whole sectors below, so a patch that ends inside a sector counts that
        // sector in full.
        std::uint64_t reach = 0; // without an image: how far the patch writes
        if (!image)
            if (Status walked = patch.For_Each([&reach](const RecordView& r) {
                    reach = std::max<std::uint64_t>(reach, r.offset + r.data.size());
                    return Status::Ok();
                });
                !walked)
                return walked;
        // Without an image, the sectors the patch reaches are taken as whole.
        const std::uint64_t imageSize =
            image ? std::uint64_t(std::max<std::int64_t>(image->size(), 0))
                  : (reach + kSectorSize - 1) / kSectorSize * kSectorSize;
        // Must be declared before the collector, whose readers point into it: locals are destroyed
        // in reverse order, so the zone goes last.
        FieldZone zone;
        const bool hasUndo = patch.header().hasUndo;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches; // changed, in order
        // Counts of bytes: `written` by the patch; `holding` already at their new value in the
        // image; `differing` where the new value is not the undo value; `differingHeld` those of
        // them already in the image; `neither` where the image has neither the old value nor the
        // new.
        std::uint64_t written = 0, holding = 0, differing = 0, differingHeld = 0, neither = 0;
        // The zone is kept for the collector, which reads a change's values after the walk.
        ChangeCollector collector(zone.Before(image), zone.After(image), imageSize);

        if (Status walked = Walk_Ppf(
                patch, image,
                [&](std::uint64_t from, std::span<const std::uint8_t> now,
                    std::span<const std::uint8_t> old, std::span<const std::uint8_t> held) {
                    stretches.clear();
                    for (std::size_t i = 0; i < now.size(); ++i) {
                        const std::uint64_t at = from + i;
                        // Noted for each written byte, changed or not: without an image, After can
                        // give a field only when all its bytes were kept.
                        zone.Note(at, now[i], hasUndo ? &old[i] : nullptr);
                        ++written;
                        // Without undo data nothing shows that a byte stays the same, so each
                        // written byte counts as differing.
                        const bool differs = hasUndo ? old[i] != now[i] : true;
                        // The test of `image` also guards the index, since `held` is empty without
                        // one.
                        const bool holds = image && held[i] == now[i];
                        holding += holds;
                        differing += differs;
                        differingHeld += differs && holds;
                        // For an undo value of 5 and a new value of 9, an image byte of 7 counts
                        // here, while 5 means not yet patched and 9 already patched.
                        neither += image && hasUndo && !holds && held[i] != old[i];
                        const bool changed = image ? !holds : differs;
                        if (!changed)
                            continue;
                        // `second` is an exclusive end, so a byte that lands exactly on it extends
                        // the stretch. Changed offsets 100, 101 and 103 give 100-102 and 103-104.
                        if (!stretches.empty() && stretches.back().second == at)
                            ++stretches.back().second;
                        else
                            stretches.emplace_back(at, at + 1);
                    }
                    for (const auto& [a, b] : stretches)
                        if (Status added = collector.Add(a, b - a); !added)
                            return added;
                    return Status::Ok();
                });
            !walked)
            return walked;
        auto report = collector.Finish();
        if (!report)
            return report.status();
        info.changes = std::move(report).value();
        // Without an image the state stays empty, since there is nothing to compare the patch
        // with.
        if (image) {
            // The patch's own checks: the image's size (2.0), the block it copied from the
            // original, and its undo data, where bytes already holding their new value are no
            // sign of another image; only a byte holding neither value is.
            const Patch& header = patch.header();
            // The cheap evidence comes first; the block is read from the image only if neither of
            // these has settled the question.
            bool other = neither > 0 || (header.originalSize && *header.originalSize != imageSize);
            if (!other && header.blockCheck) {
                ReadResult block =
                    image->Read_Bytes(ImagePos(header.blockCheckOffset() + 1), kPpfBlockCheckBytes);
                if (!block.status)
                    return block.status;
                other = block.bytes != *header.blockCheck;
            }
            // Applied is tested before OtherImage because a patch may write inside the checked
            // block, and an image that already has all its bytes would then fail that check.
            // `written > 0` keeps a patch without data from passing as applied. Say 10 bytes are
            // written and 6 differ from their undo: with none of the 6 in the image it is
            // applicable, with 2 partly applied, with all 10 bytes held applied.
            if (written > 0 && holding == written)
                info.state = PatchState::Applied;
            else if (other)
                info.state = PatchState::OtherImage;
            else if (differingHeld > 0 && differingHeld < differing)
                info.state = PatchState::PartlyApplied;
            else
                info.state = PatchState::Applicable;
        }
    } catch (const std::bad_alloc&) {
        return Status::Fail("Memoria insufficiente per leggere la patch");
    }
    return info;
}

namespace {

constexpr std::size_t kBpsFooterBytes = 12; // source, target and patch CRC32, little-endian

// Whether the image's CRC32 is the one a BPS patch gives for its target.
Result<bool> Image_Is_Bps_Target(const ByteSource& patch, const Image& image) {
    // Too short to hold the footer: answers "not the target" rather than failing, and leaves it to
    // the format's reader to judge the patch.
    if (patch.size < kBpsFooterBytes)
        return false;
    std::uint8_t footer[kBpsFooterBytes];
    if (Status read = patch.read(patch.size - kBpsFooterBytes, footer, kBpsFooterBytes); !read)
        return read;
    // The target's CRC32 is the second of the three values, so it starts at byte 4.
    const std::uint32_t target = Load_Le32(&footer[4]);
    const std::uint64_t size = std::uint64_t(std::max<std::int64_t>(image.size(), 0));
    AlignedBuffer block(std::size_t(4) << 20);
    // With a null buffer zlib gives the starting value of the checksum, which is then carried from
    // block to block. The result is the same as for one call over the whole image, without holding
    // it in memory.
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::uint64_t at = 0; at < size; at += block.size()) {
        // The last block may be shorter; taking the smaller of the two keeps the read inside the
        // image.
        const std::size_t n = std::size_t(std::min<std::uint64_t>(block.size(), size - at));
        if (Status read = image.Read_Block(at, block.data(), n); !read)
            return read;
        crc = crc32_z(crc, block.data(), n);
    }
    return std::uint32_t(crc) == target;
}

// A patch that is not PPF, told by its first bytes: `format`, and its info with the format named.
Result<PatchInfo> Info_Of_Format(const ByteSource& patch, const PatchFormatInfo*& format) {
    auto shown = Format_Of_Source(patch);
    if (!shown)
        return shown.status();
    format = *shown;
    // A format whose entry has no `read` is refused with the same words as content that is not
    // recognised. Callers may use `format` without a null test only after this has succeeded.
    if (!format || !format->read)
        return Status::Fail("Non è una patch xdelta, BPS o IPS");
    PatchInfo info;
    info.format = std::string(format->name);
    return info;
}

} // namespace

// Decodes the whole patch against the image into a ChangeList, then passes its runs to the
// collector. The states it can give are Applied, Applicable and OtherImage; it has no test for a
// patch that is there in part.
Result<PatchInfo> Describe_Format_Patch(const ByteSource& patch, const Image& image,
                                        std::uint64_t maxChangedBytes) {
    const PatchFormatInfo* format = nullptr;
    auto started = Info_Of_Format(patch, format);
    if (!started)
        return started;
    PatchInfo info = std::move(started).value();
    try {
        const ByteSource source = Image_Source(image);
        ChangeList changes(source, std::size_t(maxChangedBytes));
        // A BPS patch names its source by CRC32, so an image that already is the target would not
        // match as a source. Its target is therefore compared before decoding; on a match the
        // answer carries no changes and no description.
        if (format->format == PatchFormat::Bps) {
            auto applied = Image_Is_Bps_Target(patch, image);
            if (!applied)
                return applied.status();
            if (*applied) {
                info.state = PatchState::Applied;
                return info;
            }
        }
        const PatchReport report = format->read(patch, source, changes, {});
        // Taken before the status is looked at, so a patch made for another image still shows its
        // description.
        if (!report.names.empty())
            info.description = report.names;
        if (!report.status) {
            // Being made for another image is an answer and not an error: the result succeeds,
            // with that state and no changes.
            if (!report.otherImage)
                return report.status;
            info.state = PatchState::OtherImage;
            return info;
        }
        const std::vector<ChangeList::Run>& runs = changes.runs();
        const SideReader before = Image_Side(image);
        // Holds `changes` by reference, so the list has to outlive the collector that calls this.
        const SideReader after = [&](std::uint64_t offset,
                                     std::size_t count) -> Result<std::optional<Bytes>> {
            Bytes bytes(count);
            if (Status read = changes.Read_Target(offset, bytes.data(), count); !read)
                return read;
            return std::optional<Bytes>(std::move(bytes));
        };
        ChangeCollector collector(before, after, source.size);
        for (const ChangeList::Run& run : runs)
            if (Status added = collector.Add(run.offset, run.bytes.size()); !added)
                return added;
        auto collected = collector.Finish();
        if (!collected)
            return collected.status();
        info.changes = std::move(collected).value();
        // Decoding that changes no byte means the image already has what the patch would produce.
        info.state = report.changed == 0 ? PatchState::Applied : PatchState::Applicable;
    } catch (const std::bad_alloc&) {
        return Status::Fail("Memoria insufficiente per leggere la patch");
    }
    return info;
}

// Leaves `state` empty, as there is no image to judge by. Old values are unknown throughout
// because Note is given no old byte here.
Result<PatchInfo> Describe_Stated(const ByteSource& patch) {
    const PatchFormatInfo* format = nullptr;
    auto started = Info_Of_Format(patch, format);
    if (!started)
        return started;
    PatchInfo info = std::move(started).value();
    info.statedOnly = format->copies;
    try {
        FieldZone zone;
        // Every stated byte is taken as written, as a PPF patch's are without undo data; with
        // no image to say otherwise, every sector is one of the disc's own.
        constexpr std::uint64_t kEverySector = UINT64_MAX / kSectorSize * kSectorSize;
        ChangeCollector collector(zone.Before(nullptr), zone.After(nullptr), kEverySector);
        // The limit is tested by subtraction because adding a huge offset and size could wrap; the
        // first condition keeps that subtraction from going below zero. At offset 2147483647 one
        // byte still fits and two are refused.
        const PatchReport report =
            format->stated(patch, [&](std::uint64_t offset, std::span<const std::uint8_t> bytes) {
                // An xdelta RUN makes many bytes of few: a bound keeps a small patch from
                // keeping the walk busy for hours.
                if (offset > kStatedReach || bytes.size() > kStatedReach - offset)
                    return Status::Fail("La patch scrive oltre i primi " +
                                        std::to_string(kStatedReach >> 30) +
                                        " GiB, più di quanti ne abbia un'immagine di CD");
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    zone.Note(offset + i, bytes[i], nullptr);
                return collector.Add(offset, bytes.size());
            });
        if (!report.status)
            return report.status;
        if (!report.names.empty())
            info.description = report.names;
        // Finish reads the new values back from the zone, so it has to wait until the reader has
        // handed over its last stretch.
        auto collected = collector.Finish();
        if (!collected)
            return collected.status();
        info.changes = std::move(collected).value();
    } catch (const std::bad_alloc&) {
        return Status::Fail("Memoria insufficiente per leggere la patch");
    }
    return info;
}

// Decides by content and never by the file's extension. Failures come back inside `info`, with
// `unreadable` set where opening or reading is what failed.
DescribedPatch Describe_Patch_File(const std::string& path, const Image* image) {
    DescribedPatch described;
    const OpenedSource opened = Open_Source(path);
    if (!opened.status) {
        described.unreadable = opened.unreadable;
        described.info = opened.status;
        return described;
    }
    const ByteSource& source = opened.source;
    auto shown = Format_Of_Source(source);
    if (!shown) {
        described.unreadable = true;
        described.info = shown.status();
        return described;
    }
    const PatchFormatInfo* format = *shown;
    if (!format) {
        described.info = Status::Fail(Quoted(path) + " non è una patch PPF, xdelta, BPS o IPS");
        return described;
    }
    if (format->format == PatchFormat::Ppf) {
        // PPF has its own reader, which takes a path, so the file is opened a second time here.
        const OpenedPatch ppf = Open_Patch(path);
        if (!ppf.patch) {
            described.unreadable = ppf.unreadable;
            described.info = ppf.status;
            return described;
        }
        described.info = Describe_Ppf(*ppf.patch, image);
        return described;
    }
    if (image) {
        described.info = Describe_Format_Patch(source, *image);
        return described;
    }
    described.info = Describe_Stated(source);
    // The failures of Describe_Stated do not name the file, so the path is put in front.
    if (!described.info) // named as PPF's failures are
        described.info = Status::Fail(Quoted(path) + ": " + described.info.error());
    return described;
}

} // namespace vt
