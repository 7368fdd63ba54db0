#pragma once

#include "image.h"
#include "transaction.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

inline constexpr ImagePos kHomeClassBase = 2296907; // entry of team k at base + 2 (k + 1)
inline constexpr ImagePos kAwayClassBase = 2297163;
inline constexpr int kClassEntryBytes = 2;
inline constexpr int kClassCount = 8;

enum class ClashGroup { Light, Dark, Green, Red };

struct ColourClass {
    std::string_view name; // "Bianco"
    std::string_view code; // "FF7F"
    std::string_view stem; // "Bc": option buttons optBcH / optBcA
    ClashGroup group;
};

// The eight classes in option order: Bianco, Nero, Verde, Giallo, Rosso, Blu, Celeste, Violetto.
const std::array<ColourClass, kClassCount>& Colour_Classes();
std::string_view Clash_Group_Name(ClashGroup group); // "light", "dark", ...

// Class name for a class code (exact comparison), or nullopt.
std::optional<std::string_view> Class_Name_For_Code(std::string_view classCode);
// Index 0..7 of a class by name (case-insensitive), or -1.
int Find_Class(std::string_view name);
bool Classes_Clash(int classA, int classB);

ImagePos Home_Class_Pos(int team3d);
ImagePos Away_Class_Pos(int team3d);

struct StoredClasses {
    std::string homeCode; // compact hex of the two stored bytes
    std::string awayCode;
    std::size_t got = 0; // entry bytes really read (of 4); fewer when the image ends early
    Status status;       // the read's outcome; refused for a team outside 0..94
};

StoredClasses Read_Classes(const Image& image, int team3d);
// Bytes of a class code: hex pairs at characters 1, 3, ... ("FF7F" -> FF 7F).
Bytes Class_Code_Bytes(std::string_view classCode);
// Writes both entries as one save (Save_Runs, "Classi <team>"), which keeps sectors valid and
// flushes. Refuses a team outside 0..94 or a code that is not four hex digits, writing nothing;
// does not check the clash rule.
Status Save_Classes(Image& image, int team3d, std::string_view homeCode, std::string_view awayCode,
                    const SaveOptions& options = {});

} // namespace vt
