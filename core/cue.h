#pragma once
// CUE sheets: which files make the disc, their tracks, and the data track's file, which is the
// one the editor reads, edits, locks and journals. The sheet itself is never written.

#include "status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr std::uint64_t kMaxCueBytes = 1024 * 1024; // a sheet of 99 tracks is a few KiB
inline constexpr int kFramesPerSecond = 75;
inline constexpr int kSecondsPerMinute = 60;

struct CueFile {
    std::string name; // as the sheet writes it
    std::string type; // BINARY, MOTOROLA, WAVE, ... upper case
    std::string path; // resolved beside the sheet (Read_Cue); "" from Parse_Cue
    std::uint64_t size = 0;
};

struct CueTrack {
    int number = 0;
    std::string mode; // AUDIO, MODE1/2352, MODE2/2352, ... upper case
    std::size_t sectorSize = 0;
    std::size_t file = 0;                // index into CueSheet::files
    std::optional<std::uint64_t> index0; // frames into its file
    std::uint64_t index1 = 0;            // frames into its file
    std::uint64_t pregap = 0;            // frames not in the file
    // Bytes of its file that hold it, from INDEX 00 (or 01) to the next track's start in the
    // same file or the file's end (Read_Cue).
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool audio() const { return mode == "AUDIO"; }
};

struct CueSheet {
    std::string path; // of the sheet
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    std::size_t dataTrack = 0; // index into tracks of the first data track (Read_Cue)
    const CueTrack& data() const { return tracks[dataTrack]; }
    const CueFile& dataFile() const { return files[data().file]; }
};

// The sheet's commands and their syntax; no file is looked at. Unknown commands are skipped.
Result<CueSheet> Parse_Cue(std::string_view text);
// Reads the sheet at `path`, resolves its files in the sheet's folder (trying a case-insensitive
// match when the exact name is missing) and checks the data track: a BINARY file of raw
// 2352-byte sectors. A file outside the folder, missing, or of the wrong size is refused.
Result<CueSheet> Read_Cue(const std::string& path);

bool Is_Cue_Path(std::string_view path);

// The file to open for an image named `path`: a .cue's data track file, or `path` itself; and,
// for a .cue, the byte range saves may touch.
struct ImageTarget {
    std::string path;
    std::optional<CueSheet> cue;
};
Result<ImageTarget> Resolve_Image_Path(const std::string& path);

} // namespace vt
