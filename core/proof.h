#pragma once
// What an image is, as collectors prove it: the hashes of its file (or of the file as it was
// before the journal's first save), of each track of its CUE sheet and of the sheet itself, and
// the DAT entries they match. The window and the command-line tool both ask for it here.

#include "cue.h"
#include "dat.h"
#include "hashes.h"
#include "image.h"
#include "sector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt {

// Threads for the sector check run beside the hashes: MD5 cannot be split, and two threads check
// sectors faster than it reads; more would only take cores from it.
inline constexpr unsigned kCheckThreadsBesideHashes = 2;

struct ProofPart {
    int track = 0;    // 0 for the image file or the sheet
    std::string file; // its file's name as the sheet writes it, or the file's own name
    std::uint64_t size = 0;
    Hashes hashes;
    std::vector<const DatRom*> matches; // into the Dat given; empty without one
};

struct ImageProof {
    bool original = false;          // the hashes are of the bytes before the journal's first save
    ProofPart image;                // the file opened: the data track's file through a sheet
    std::vector<ProofPart> tracks;  // through a sheet: one per track, in order
    std::optional<ProofPart> sheet; // through a sheet: the .cue itself
};

// Hashes the open image (one pass of reads; a sheet's tracks in the same file share it) and the
// sheet's other files; with `dat`, matches each part. `original` puts the journal's bytes from
// before its first save in place while reading; nothing is written.
// `progress` hears of the bytes of the open image read (its other files are small beside it).
Result<ImageProof> Prove_Image(const Image& image, const CueSheet* sheet, bool original,
                               const Dat* dat, const CancelFlag* cancel = nullptr,
                               const Progress& progress = {});

} // namespace vt
