#pragma once
// What teams are compared with and copied from: another image of the same size, or a patch
// applied in thought to the image. "import-teams" and the window's "Confronta con…" both read
// their teams through it, then plan the copy with Team_Import_Plan.

#include "changes.h"
#include "image.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt {

class TeamSource {
  public:
    // Another image, open for reading; kept open while a copy of the source lives.
    static TeamSource Of_Image(std::shared_ptr<const Image> other);
    // A patch's changes (not overlapping), decoded from the image they are laid over, as
    // Merge_Patches gives them.
    static TeamSource Of_Patch(std::vector<ByteRun> changes);

    bool isPatch() const { return changes_ != nullptr; }
    // The source's bytes: the other image, or `image` with the patch's changes laid over it. The
    // reader holds `image` and this source's data by reference: both must outlive it.
    SideReader Side(const Image& image) const;
    // What differs between `image` and the source, in the game's terms.
    Result<ChangeReport> Changes(const Image& image) const;

  private:
    std::shared_ptr<const Image> other_;
    std::shared_ptr<const std::vector<ByteRun>> changes_;
};

// Why a file is no source.
enum class SourceFault {
    None,
    Unreadable,           // it cannot be opened or read
    NeitherImageNorPatch, // no patch by its content, and not an image as long as the image
    OtherImage,           // a patch whose own check says it is for another image
    BadPatch,             // a patch that cannot be decoded or merged (damaged, too large)
};

struct OpenedTeamSource {
    Status status; // the text names the file
    SourceFault fault = SourceFault::None;
    std::int64_t size = -1; // of the file, when it was told (for NeitherImageNorPatch)
    std::optional<TeamSource> source;
};

// Whether the file at `path` begins as a patch of a format the formats table reads; a file that
// cannot be read is none.
bool Is_Patch_File(const std::string& path);

// The patch at `path` (any format, told by content) applied in thought to `image`: checked against
// and decoded from the image as it stands, as "apply-patch" does.
OpenedTeamSource Patch_Team_Source(const Image& image, const std::string& path);

// `other` as the source; NeitherImageNorPatch unless it is as long as `image`.
OpenedTeamSource Image_Team_Source(const Image& image, std::shared_ptr<const Image> other);

// `path` as the source for `image`: a patch when its content says so, else an image (through a
// CUE sheet, its data track's file), opened for reading.
OpenedTeamSource Open_Team_Source(const Image& image, const std::string& path);

// "Squadre da NAME": the history's title of an import from `sourcePath`.
std::string Team_Import_Title(const std::string& sourcePath);

} // namespace vt
