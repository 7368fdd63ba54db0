#pragma once

#include "image.h"
#include "status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vt {

// Bytes to write with the first at `position`.
struct ByteRun {
    ImagePos position = 0;
    Bytes bytes;
};

// What a save was, as its history shows it.
struct SaveInfo {
    std::string what; // "Palette Boca Junior, 1^ Divisa"
    int list = 0;     // 2 or 3 for a save of a team of the 2D or 3D list, 0 for none
    int team = -1;    // the team's index in that list
};

inline constexpr std::size_t kKeepSaves = 1000; // saves the journal keeps by default

struct SaveOptions {
    bool journal = true;           // false: no record, so no undo (scripts with their own copies)
    std::size_t keep = kKeepSaves; // older records are folded into the journal's base
    bool raw = false;              // the bytes go out exactly as given, check bytes included
};

// The one way the image is written. Each touched whole sector (a trailing partial sector is
// none) is read first and gets the runs' bytes and, unless raw, new check bytes when it was a
// valid sector and the runs stay in its user data; bytes outside whole sectors go as given.
// Then: a journal record with every touched stretch's old and new bytes is appended and
// flushed; each stretch is written with one call and the image flushed; the record is marked
// done and flushed. A failure at any step leaves the image as it was before (the old bytes are
// written back) and says so; a process that dies halfway leaves a record that the next open
// resolves (Resolve_Unfinished). When a read fails nothing is written. Stretches that already
// hold their new bytes are left out; a save that changes nothing writes nothing, not even a
// record, and succeeds.
Status Save_Runs(Image& image, std::span<const ByteRun> runs, const SaveInfo& info,
                 const SaveOptions& options = {});

// A save too large to hold in memory, given window by window: called with successive windows
// [begin, end) of 0-based file offsets that cover the image in order, each a whole number of
// sectors, it gives the runs whose bytes lie inside that window (a source cuts a run at a window's
// edge). It may be called more than once for the same window and must give the same runs.
using RunSource =
    std::function<Result<std::vector<ByteRun>>(std::uint64_t begin, std::uint64_t end)>;
inline constexpr std::uint64_t kSaveWindowBytes = 2352 * 4096; // bytes, whole sectors
// What Save_Runs would write, without writing anything: each stretch it would change, with the
// image's bytes and the new ones (check bytes included), in increasing order of offset.
using PlannedStretch = std::function<Status(std::uint64_t offset, std::span<const std::uint8_t> old,
                                            std::span<const std::uint8_t> now)>;
Status Plan_Save(const Image& image, const RunSource& source, bool raw, const PlannedStretch& each);

// Save_Runs for runs from a source, with the same guarantees.
Status Save_Runs(Image& image, const RunSource& source, const SaveInfo& info,
                 const SaveOptions& options = {});

} // namespace vt
