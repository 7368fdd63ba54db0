/*
 * Opens a file as a source of teams and hides whether it is an image or a patch. Open_Team_Source
 * decides by content and hands over to Patch_Team_Source or Image_Team_Source, which return either
 * a TeamSource or a fault with its text. A TeamSource holds one of two shared pointers, and the
 * choice between them steers both Side and Changes.
 */
#include "teamsource.h"

#include "cue.h"
#include "hextext.h"
#include "patchformat.h"
#include "patchinfo.h"
#include "patchmake.h"
#include "patchmerge.h"
#include "teamimport.h"

#include <algorithm>
#include <filesystem>

namespace vt {

namespace {

// A refusal carries no source; size -1 means it wasn't told.
OpenedTeamSource Refused(Status status, SourceFault fault, std::int64_t size = -1) {
    return {std::move(status), fault, size, std::nullopt};
}

} // namespace

TeamSource TeamSource::Of_Image(std::shared_ptr<const Image> other) {
    TeamSource source;
    source.other_ = std::move(other);
    return source;
}

TeamSource TeamSource::Of_Patch(std::vector<ByteRun> changes) {
    // In order, as the reads through them expect.
    const auto byPosition = [](const ByteRun& a, const ByteRun& b) {
        return a.position < b.position;
    };
    if (!std::is_sorted(changes.begin(), changes.end(), byPosition))
        std::sort(changes.begin(), changes.end(), byPosition);
    TeamSource source;
    // Allocated even for an empty list: a non-null `changes_` is what marks a patch, so one that
    // changes nothing is still a patch.
    source.changes_ = std::make_shared<const std::vector<ByteRun>>(std::move(changes));
    return source;
}

SideReader TeamSource::Side(const Image& image) const {
    // The reader refers to the pointed-to data without sharing its ownership.
    return changes_ ? With_Runs(image, *changes_) : Image_Side(*other_);
}

Result<ChangeReport> TeamSource::Changes(const Image& image) const {
    return changes_ ? Changes_Of_Runs(image, *changes_) : Diff_Images(image, *other_);
}

bool Is_Patch_File(const std::string& path) {
    const OpenedSource opened = Open_Source(path);
    if (!opened.status)
        return false;
    const auto format = Format_Of_Source(opened.source);
    // Two levels: the Result fails when the format can't be determined, and a null pointer inside
    // it means that no patch format matched.
    return format && *format != nullptr;
}

OpenedTeamSource Patch_Team_Source(const Image& image, const std::string& path) {
    MergedPatches merged = Merge_Patches(image, {path}, {});
    if (!merged.status) {
        // A BPS or xdelta patch already applied fails its check of the original, yet it is for
        // this image: it changes nothing, as a PPF patch already applied does.
        if (merged.otherImage) {
            const DescribedPatch described = Describe_Patch_File(path, &image);
            // With an empty list of changes the source reads the same as the image, so a
            // comparison finds no difference.
            if (described.info && described.info->state == PatchState::Applied)
                return {Status::Ok(), SourceFault::None, -1, TeamSource::Of_Patch({})};
        }
        return Refused(std::move(merged.status),
                       merged.otherImage ? SourceFault::OtherImage : SourceFault::BadPatch);
    }
    return {Status::Ok(), SourceFault::None, -1, TeamSource::Of_Patch(std::move(merged.runs))};
}

OpenedTeamSource Image_Team_Source(const Image& image, std::shared_ptr<const Image> other) {
    const std::int64_t size = other->size();
    // Length is the only test here; the content isn't looked at. The size goes into the refusal
    // too, so a caller can show it.
    if (size != image.size())
        return Refused(Status::Fail("La sorgente non è un'immagine della stessa dimensione né una "
                                    "patch (" +
                                    std::to_string(size) + " e " + std::to_string(image.size()) +
                                    " byte)"),
                       SourceFault::NeitherImageNorPatch, size);
    return {Status::Ok(), SourceFault::None, size, TeamSource::Of_Image(std::move(other))};
}

OpenedTeamSource Open_Team_Source(const Image& image, const std::string& path) {
    const OpenedSource opened = Open_Source(path);
    if (!opened.status)
        return Refused(opened.status, opened.unreadable ? SourceFault::Unreadable
                                                        : SourceFault::NeitherImageNorPatch);
    const auto format = Format_Of_Source(opened.source);
    if (!format)
        return Refused(format.status(), SourceFault::Unreadable);
    // The patch test comes before any CUE handling; only a file that matched no patch format is
    // tried as an image.
    if (*format)
        return Patch_Team_Source(image, path);
    // Through a CUE sheet, the image is its data track's file.
    const auto target = Resolve_Image_Path(path);
    if (!target)
        return Refused(target.status(), SourceFault::Unreadable);
    auto other = std::make_shared<Image>();
    // Opens the resolved path, not the given one, so the length compared next is that of the data
    // track's file when a CUE sheet was named.
    if (Status open = other->Open_Image(target->path, OpenMode::MustExist, Access::ReadOnly); !open)
        return Refused(std::move(open), SourceFault::Unreadable);
    return Image_Team_Source(image, std::move(other));
}

std::string Team_Import_Title(const std::string& sourcePath) {
    // Only the file's name goes into the title, without its directories, and it passes through
    // Printable_Field first.
    return "Squadre da " + Printable_Field(std::filesystem::path(sourcePath).filename().string());
}

} // namespace vt
