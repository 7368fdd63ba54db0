#pragma once
// Copying teams' kit palettes and colour classes from another image (or what a patch makes of
// this one) into the image, as one save.

#include "changes.h"
#include "image.h"
#include "status.h"
#include "transaction.h"

#include <vector>

namespace vt {

struct TeamPick {
    std::vector<int> teams2d;     // their palettes and, through the 3D list, their classes
    std::vector<int> classesOnly; // 3D teams whose classes alone are copied
    bool palettes = true;
    bool classes = true;
    int kit = 0; // 1 or 2 for that kit alone, 0 for both
};

// The runs that give the image the picked fields as `source` holds them. Fails, naming the team,
// when a source class pair is one the clash rule forbids, or when the source cannot be read.
Result<std::vector<ByteRun>> Team_Import_Runs(const SideReader& source, const TeamPick& pick);

// The image as it was before the journal's first save of each position: what `Original_Image`
// indexes, and elsewhere the image as it is.
Result<SideReader> Original_Side(const Image& image);

// The image as it stands, read in blocks; a read past its end fails.
SideReader Image_Side(const Image& image);

// A copy of teams planned: the runs to save as one save and what they change in the image.
// `changes.count()` is 0 when the image already holds what the source does.
struct TeamPlan {
    std::vector<ByteRun> runs;
    ChangeReport changes;
};

// The picked fields as `source` holds them, copied into `image`: "import-teams" and the
// window's "Importa squadre selezionate" both take it, then save the runs. Fails as
// Team_Import_Runs does.
Result<TeamPlan> Team_Import_Plan(const Image& image, const SideReader& source,
                                  const TeamPick& pick);

// Putting back the picked fields as they were before the journal's first save of each. "restore"
// and the window's "Ripristina originale" both take it, then save the runs as one save.
Result<TeamPlan> Restore_Plan(const Image& image, const TeamPick& pick);

// The image as it would be after `runs` (in increasing order of position, none overlapping),
// read through them; both must outlive the reader.
SideReader With_Runs(const Image& image, const std::vector<ByteRun>& runs);
// What `runs` (none overlapping, in any order) would change in the image, in the game's terms.
Result<ChangeReport> Changes_Of_Runs(const Image& image, const std::vector<ByteRun>& runs);

} // namespace vt
