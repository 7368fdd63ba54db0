#pragma once
// What the patch formats share: the bytes a reader decodes from, the image it decodes against, the
// changes it gives, and the one table of formats that the commands and dialogs read.
//
// A reader never writes: it decodes the whole patch into a ChangeSink (pending changes against the
// unmodified image, in ascending order) and only then says whether it holds. The caller writes
// the changes, as one save, only when the reader succeeded. Memory stays bounded whatever the
// patch says: every length is checked against the input and a cap before anything is allocated.

#include "image.h"
#include "status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// Reads exactly `count` bytes at the 0-based `offset` into `into`; a short read is a failure.
using ReadAt = std::function<Status(std::uint64_t offset, std::uint8_t* into, std::size_t count)>;

// A file read through a callback: the patch, or an image.
struct ByteSource {
    std::uint64_t size = 0;
    ReadAt read;
};

// The bytes of `bytes`, which must outlive the source.
ByteSource Memory_Source(std::span<const std::uint8_t> bytes);
// The open image as it is now, which must outlive the source; size 0 when it cannot be told.
ByteSource Image_Source(const Image& image);

// Reads a source from start to end through a buffer of `bufferBytes`.
class SourceCursor {
  public:
    explicit SourceCursor(const ByteSource& source, std::size_t bufferBytes = 1 << 16)
        : source_(source), buffer_(bufferBytes) {}
    std::uint64_t position() const { return position_; }
    std::uint64_t left() const { return source_.size - position_; }
    // Fails at the end of the source or when it cannot be read.
    Status Byte(std::uint8_t& into);
    Status Read(std::uint8_t* into, std::size_t count);
    Status Skip(std::uint64_t count);

  private:
    Status Fill();
    const ByteSource& source_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t position_ = 0; // of the next byte
    std::uint64_t start_ = 0;    // source offset of buffer_[0]
    std::size_t held_ = 0;       // valid bytes in buffer_
};

// Where a reader puts what it decodes.
class ChangeSink {
  public:
    virtual ~ChangeSink() = default;
    // The target holds `bytes` at `offset` where the image holds something else. Calls come in
    // ascending order of offset and never overlap.
    virtual Status Change(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    // The target decoded so far (the image with the changes given): `count` bytes at `offset`,
    // all before the end of the last stretch the reader has finished.
    virtual Status Read_Target(std::uint64_t offset, std::uint8_t* into, std::size_t count) = 0;
};

// The changes held in memory, up to `maxBytes` of them; a sink for tests, fuzzing and patches
// small enough to check whole.
class ChangeList final : public ChangeSink {
  public:
    struct Run {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };
    ChangeList(const ByteSource& image, std::size_t maxBytes) : image_(image), max_(maxBytes) {}
    Status Change(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    Status Read_Target(std::uint64_t offset, std::uint8_t* into, std::size_t count) override;
    const std::vector<Run>& runs() const { return runs_; }
    std::uint64_t bytes() const { return held_; }

  private:
    const ByteSource& image_;
    std::size_t max_;
    std::size_t held_ = 0;
    std::vector<Run> runs_;
};

struct ReadPatchOptions {
    bool force = false; // apply a patch whose source check says it is for another image
};

// What a reader found.
struct PatchReport {
    Status status;
    bool otherImage = false;   // failed only because the patch is for another image (force)
    bool unchecked = false;    // nothing in the patch checks that it is for this image
    std::string names;         // file names the patch carries, as harmless text; may be empty
    std::uint64_t changed = 0; // bytes that differ from the image
};

// Decodes `patch` against `image` into `sink`. The target the patch makes must be exactly as long
// as the image: patches never grow or shrink it.
using PatchReader = PatchReport (*)(const ByteSource& patch, const ByteSource& image,
                                    ChangeSink& sink, const ReadPatchOptions& options);

// Bytes a patch gives outright, `bytes` at the 0-based target `offset`; a failure stops the walk.
using StatedOut = std::function<Status(std::uint64_t offset, std::span<const std::uint8_t> bytes)>;

// Walks `patch` without an image and hands on the bytes it gives outright (not those it copies
// from elsewhere), in ascending order of offset, never overlapping; checks whatever of the patch
// can be checked without the image (its structure, its own checksum). `status`, `names` are set.
using StatedWalker = PatchReport (*)(const ByteSource& patch, const StatedOut& out);

// Hands on the patch's bytes as they are made; a failure stops the writer.
using PatchOut = std::function<Status(std::span<const std::uint8_t> bytes)>;

// Writes the patch from `original` to `modified`, two sources of the same size, read in blocks.
using PatchWriter = Status (*)(const ByteSource& original, const ByteSource& modified,
                               const PatchOut& out);

enum class PatchFormat { Ppf, Xdelta, Bps, Ips };

struct PatchFormatInfo {
    PatchFormat format;
    std::string_view name;                    // --format value
    std::vector<std::string_view> extensions; // lower case, dot included; the first is the usual
    std::string_view display;                 // for dialogs' filters and messages
    bool (*detect)(std::span<const std::uint8_t> head); // from the file's first kPatchHeadBytes
    PatchReader read;    // null for PPF, which keeps its own reader (undo data, block check)
    PatchWriter write;   // null for PPF, likewise
    StatedWalker stated; // null for PPF
    bool copies;         // may copy bytes from elsewhere: what it states is not all it changes
};

inline constexpr std::size_t kPatchHeadBytes = 8; // bytes that tell the formats apart

// Every format, PPF first.
std::span<const PatchFormatInfo> Patch_Formats();
// The format of that --format name, or null.
const PatchFormatInfo* Format_Named(std::string_view name);
// The format a file name's extension (any case) says, or null.
const PatchFormatInfo* Format_Of_Name(std::string_view path);
// The format the first bytes of a file show, or null when none matches.
const PatchFormatInfo* Format_Of_Bytes(std::span<const std::uint8_t> head);
// The same of the first kPatchHeadBytes of `source`; a failed read fails.
Result<const PatchFormatInfo*> Format_Of_Source(const ByteSource& source);

// The first index from `from` on where `a` and `b` differ, or `count` when none does.
std::size_t Next_Difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t from,
                            std::size_t count);

// Text from outside (names inside a patch) made harmless to print: control characters and bytes
// that are not printable ASCII become '?', at most `maxChars` kept.
std::string Harmless_Text(std::span<const std::uint8_t> bytes, std::size_t maxChars = 200);

} // namespace vt
