#pragma once
// Repairing chosen sectors only: some discs carry sectors that are invalid on purpose (copy
// protection), so the user picks which of the damaged ones get new check bytes.

#include "image.h"
#include "sector.h"
#include "transaction.h"

#include <cstdint>
#include <span>

namespace vt {

// Recomputes the check bytes of exactly `sectors` (0-based, any order, repeats ignored) as one
// save; a dry run writes nothing. A listed sector past the end of the image, or one that is not
// a damaged data sector, fails the whole and nothing is written.
RepairReport Repair_Sectors(Image& image, std::span<const std::uint64_t> sectors, bool dryRun,
                            const SaveOptions& options = {});

} // namespace vt
