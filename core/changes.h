#pragma once
// What a set of changed bytes means in the game: kit colours, colour classes, stored names, the
// check bytes of sectors, and bytes of no known field.

#include "image.h"
#include "status.h"
#include "teams.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt {

struct PaletteChange {
    int team = 0; // 2D index
    int kit = 1;
    int slot = 1;                   // 1..15
    std::optional<std::string> old; // four hex digits as `palette` prints them; nullopt: unknown
    std::string now;
};

enum class ClassSide { Home, Away };

struct ClassChange {
    int team = 0; // 3D index
    ClassSide side = ClassSide::Home;
    std::optional<std::string> old; // class name, or the stored code when it is none of the eight
    std::string now;
};

struct NameChange {
    int team = 0;
    TeamList list = TeamList::List2D;
    std::optional<std::string> old; // decoded as the window shows the stored name
    std::string now;
};

struct ChangeReport {
    std::vector<PaletteChange> palettes;         // by team, kit, slot
    std::vector<ClassChange> classes;            // by team, side
    std::vector<NameChange> names;               // by list, team
    std::vector<std::uint64_t> checkByteSectors; // only their EDC/ECC changed (0-based)
    std::uint64_t otherBytes = 0;                // changed bytes in no field, no check bytes
    std::vector<std::uint64_t> otherSectors;     // where they lie (0-based; the last partial too)
    std::size_t count() const { return palettes.size() + classes.size() + names.size(); }
};

// Bytes of one side of a change at a 0-based offset: exactly `count` bytes, nullopt where that
// side is not known (a patch without undo data), or a failure.
using SideReader =
    std::function<Result<std::optional<Bytes>>(std::uint64_t offset, std::size_t count)>;

// Gathers changed stretches in ascending order of offset and says what they mean. Memory stays
// bounded by the fields of the game and the sectors with other bytes, whatever the changes.
class ChangeCollector {
  public:
    ChangeCollector(SideReader before, SideReader after, std::uint64_t imageSize);
    // A changed stretch; stretches come in ascending order and do not overlap.
    Status Add(std::uint64_t offset, std::uint64_t length);
    Result<ChangeReport> Finish();

  private:
    SideReader before_;
    SideReader after_;
    std::uint64_t imageSize_;
    std::vector<bool> touched_; // by field of the game's field table
    // The sector being looked at: whether its user data or its check bytes changed.
    std::optional<std::uint64_t> sector_;
    bool sectorUserData_ = false;
    bool sectorCheckBytes_ = false;
    std::size_t sectorUserBegin_ = 0;
    std::size_t sectorUserEnd_ = 0;
    ChangeReport report_;
    void End_Sector();
    void Note_Other(std::uint64_t offset, std::uint64_t count);
};

// The 0-based stretch [first, second) that holds every field of the game.
std::pair<std::uint64_t, std::uint64_t> Field_Span();

// The changes between two open images of the same size, read side by side in large blocks.
Result<ChangeReport> Diff_Images(const Image& a, const Image& b);

// The field of the game at a 0-based offset, in words ("Italy, 1^ Divisa, colore 3", "Boca
// Junior, classe AWAY", "Italy, nome (lista 2d)"), or "altri byte, posizione N" (1-based).
std::string Field_Name(std::uint64_t offset);

// "Bianco" for a stored class code, else the code itself.
std::string Class_Text(const std::string& code);

} // namespace vt
