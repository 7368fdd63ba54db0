#pragma once

#include "fileio.h"
#include "image.h"
#include "patchformat.h"
#include "status.h"
#include "transaction.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr std::size_t kPpfDescriptionBytes = 50;     // bytes, blank padded
inline constexpr std::size_t kPpfBlockCheckBytes = 1024;    // bytes of the original image
inline constexpr std::uint64_t kPpfBinBlockOffset = 0x9320; // 0-based file offset, BIN images
inline constexpr std::uint64_t kPpfGiBlockOffset = 0x80A0;  // 0-based file offset, GI images
inline constexpr std::size_t kPpfMaxRecord = 255;           // bytes one record can hold

enum class PpfImageType { Bin = 0, Gi = 1 };

struct PatchRecord {
    std::uint64_t offset = 0; // 0-based file offset (image position offset + 1)
    Bytes data;               // the new bytes
    Bytes undo;               // what they replace, when the patch carries undo data; else empty
    bool operator==(const PatchRecord&) const = default;
};

struct Patch {
    int version = 3;         // 1, 2 or 3
    std::string description; // trailing blanks and NULs removed
    PpfImageType imageType = PpfImageType::Bin;
    std::optional<std::uint32_t> originalSize; // 2.0: the original image's size in bytes
    std::optional<Bytes> blockCheck;           // 2.0 always, 3.0 when enabled: 1024 bytes
    bool hasUndo = false;                      // 3.0 only
    std::vector<PatchRecord> records;          // in file order; later ones win where they overlap
    std::optional<std::string> fileIdDiz;

    // Where the block check lies in the original image (0-based).
    std::uint64_t blockCheckOffset() const {
        return imageType == PpfImageType::Gi ? kPpfGiBlockOffset : kPpfBinBlockOffset;
    }
    bool operator==(const Patch&) const = default;
};

// Reads a PPF 1.0, 2.0 or 3.0 patch from its bytes; a truncated or malformed one gives a sentence
// that says what is wrong and where.
Result<Patch> Parse_Ppf(std::span<const std::uint8_t> bytes);
// The same from a file, held whole in memory: for small patches (tests, tools).
Result<Patch> Read_Ppf(const std::string& path);

// The largest patch file read.
inline constexpr std::uint64_t kPpfMaxFileBytes = std::uint64_t(1) << 31;
// The longest FILE_ID.DIZ kept.
inline constexpr std::uint64_t kPpfMaxDizBytes = 1 << 20;

struct OpenedPatch;
OpenedPatch Open_Patch(const std::string& path);

// One record as a patch is walked: its bytes live only for the call.
struct RecordView {
    std::uint64_t number = 0; // 1-based, in file order
    std::uint64_t offset = 0; // 0-based file offset
    std::span<const std::uint8_t> data;
    std::span<const std::uint8_t> undo; // empty without undo data
};

// A patch whose records are read again from its file on every walk, so that memory stays bounded
// whatever its size; or, made from a Patch, walks that one's records.
class PatchFile {
  public:
    PatchFile(Patch patch); // not explicit: a Patch in memory is walked as a file is
    const Patch& header() const { return header_; } // records empty when read from a file
    std::uint64_t records() const { return records_; }
    // Calls `visit` for every record in file order; stops at the first failure and gives it.
    Status For_Each(const std::function<Status(const RecordView&)>& visit) const;

  private:
    friend OpenedPatch Open_Patch(const std::string& path);
    PatchFile() = default;
    Patch header_;
    std::shared_ptr<const Patch> held_; // the records, when not from a file
    std::shared_ptr<Fd> fd_;
    std::uint64_t recordsAt_ = 0, recordsEnd_ = 0, records_ = 0;
};

struct OpenedPatch {
    Status status;           // names the file
    std::string detail;      // what is wrong, without the file's name
    bool unreadable = false; // failed because the file cannot be read (else: it is no patch)
    std::optional<PatchFile> patch;
};
// Opens a patch file and checks all of it (header, every record, FILE_ID.DIZ) in one pass.
OpenedPatch Open_Patch(const std::string& path);

// A PPF 3.0 patch: header, records (runs of more than 255 bytes split; undo data when the patch
// has it), FILE_ID.DIZ when present. `patch.version` is ignored.
Bytes Encode_Ppf3(const Patch& patch);
// Adds records for `data` at `offset`, split at 255 bytes; `undo` is empty or as long as `data`.
void Add_Records(Patch& patch, std::uint64_t offset, std::span<const std::uint8_t> data,
                 std::span<const std::uint8_t> undo);

struct MakePatchOptions {
    std::string description;
    bool undo = true; // carry the original bytes, so that the patch can be taken back
};

struct MadePatch {
    Status status;
    bool sizesDiffer = false;  // the two images are of different sizes: nothing was written
    std::uint64_t records = 0; // records written
    std::uint64_t bytes = 0;   // bytes that differ
};

// Writes to `out` a PPF 3.0 patch (BIN, block check on when the original reaches past its block,
// undo data unless told not to) of every byte that differs between two files of the same size.
// Both are read in blocks, so memory stays bounded whatever their size. `out` is never either
// image or one of their journal files.
MadePatch Make_Patch(const std::string& original, const std::string& modified,
                     const std::string& out, const MakePatchOptions& options = {});

// The patch from the journal: from the bytes every saved position held before its first save to
// what the image holds now, with undo data; the block check is the original's. Unless
// `withRepairs`, a whole sector that differs from the original only in its check bytes (EDC/ECC:
// a repair) is left out, and named in `repairsLeftOut` when given.
Result<Patch> Patch_From_Journal(const Image& image, bool withRepairs = true,
                                 std::vector<std::uint64_t>* repairsLeftOut = nullptr);

// What the window asks with the target (pickTarget) is read only once the target is chosen:
// description, undo and format.
struct ExportPatchOptions {
    std::string description;
    bool undo = true;         // PPF 3.0 undo data (some emulators need a patch without)
    bool withRepairs = false; // keep the sectors that only a repair changed
    bool writeEmpty = true;   // false: a patch without records is not written (nor asked for)
    // The format written; none: refused (UnknownFormat) after the checks of the target.
    std::optional<PatchFormat> format = PatchFormat::Ppf;
    Existing existing = Existing::Replace; // Keep: a file already there is refused
};

enum class ExportRefusal {
    None,
    Empty,
    ReplacesImage,
    ReplacesJournal,
    NotAFile,
    UnknownFormat,
    Failed
};

struct ExportedPatch {
    Status status;
    ExportRefusal refusal = ExportRefusal::None;
    std::string path; // where it was written
    std::uint64_t records = 0, bytes = 0;
    std::vector<std::uint64_t> repairsLeftOut; // 0-based sectors, ascending
    bool empty = false;                        // written without records
};

// The image's saves as a PPF 3.0 patch: built from the journal, then written where `pickTarget`
// says (the window asks the user there; "" gives up, which is no failure) after checking that the
// target is a regular file and neither the image nor its journal.
ExportedPatch Export_Patch(const Image& image, const ExportPatchOptions& options,
                           const std::function<std::string()>& pickTarget);

// What applying a patch would do, checked whole before anything is written.
struct PatchPlan {
    Status status;
    bool otherImage = false;            // failed only because the patch is for another image
    std::vector<std::uint64_t> damaged; // valid sectors the bytes, written as given, would damage
};

// Checks every record inside the image; then, unless `force`, that the image is the patch's:
// size (2.0), block check and the bytes it replaces (3.0 undo data), or for `undo` that it holds
// the patch's new bytes everywhere. `undo` needs a 3.0 patch with undo data.
PatchPlan Check_Patch(const Image& image, const PatchFile& patch, bool undo, bool force);

enum class DamagedSectors {
    Refuse,    // nothing is written when a valid sector would be left damaged
    Recompute, // their check bytes are computed anew
    AsIs,      // written as in the patch
};

struct ApplyPatchOptions {
    bool undo = false; // takes the patch back (written as given)
    bool force = false;
    DamagedSectors damagedSectors = DamagedSectors::Refuse;
    std::string name;              // the patch's file name, for the history
    bool journal = true;           // as SaveOptions: false writes no record, so no undo
    std::size_t keep = kKeepSaves; // ... and the saves the journal keeps
};

struct AppliedPatch {
    Status status;
    bool otherImage = false;
    bool wouldDamage = false;            // refused for the sectors in `damaged`
    std::vector<std::uint64_t> damaged;  // 0-based sectors valid before and damaged now
    std::vector<std::uint64_t> repaired; // sectors whose check bytes were recomputed
};

// Applies the patch as one raw save ("Patch <name>"), so that undo takes it back; nothing is
// written when any check fails. Memory stays bounded whatever the patch's or image's size; running
// out of it is a failure like any other.
AppliedPatch Apply_Patch(Image& image, const PatchFile& patch, const ApplyPatchOptions& options);

} // namespace vt
