#pragma once

#include "image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

inline constexpr int kTeams2D = 86; // teams in the palette editor's list
inline constexpr int kTeams3D = 95; // teams in the class editor's list

enum class TeamList { List2D, List3D };

struct NameLocation {
    ImagePos offset = 0; // OffSet
    int length = 0;      // Lngh, bytes
};

// True for an index of `list`.
bool Is_Team(TeamList list, int id);
// "Squadra N inesistente", for an index outside the list.
Status No_Such_Team(int id);

// List texts in list order ("Ireland", ..., "Boca Junior").
std::span<const std::string_view> Team_Names(TeamList list);
// Index of the same team in the 3D list; -1 outside 0..85.
int Team_3D_From_2D(int index2d);
// Index in `list` of a list text (case-insensitive, exact otherwise), or -1.
int Find_Team(TeamList list, std::string_view text);
// The list texts nearest to a text that names no team, nearest first, at most `most`: those
// it begins (case-insensitive), then those that hold it, then those a few typing slips away.
// None for an empty text or one too far from every name.
std::vector<std::string_view> Closest_Teams(TeamList list, std::string_view text,
                                            std::size_t most = 3);

// Where a team's name is stored, in reading order: one piece, or two for the name stored in two
// places; none outside the list.
std::vector<NameLocation> Name_Pieces(TeamList list, int id);
// A name stored in one piece; nullopt for one in two pieces and outside the list.
std::optional<NameLocation> Name_Location(TeamList list, int id);
// Last image position of any stored name of the list.
ImagePos Names_End(TeamList list);

// Character code of a full-width code text ("82 60" -> 65); every text not in the table -> 32.
int Full_Width_Char_Code(std::string_view fullWidthCode);
// Decodes one stored name run as the name display does (blank doubling, 5-character groups).
std::string Decode_Name_Run(std::span<const std::uint8_t> run);
// Reads and decodes one run at `position`.
std::string Show_Name_Run(const Image& image, ImagePos position, int length);
// The stored name of a team as shown in the text box: its pieces, each decoded, one after the
// other; "" for an index without a name.
std::string Show_Team_Name(const Image& image, int id, TeamList list);
// A stored name of exactly `length` bytes in upper-case full-width letters, as the display decodes
// it back to the list text (cut to fit); an odd length holds the one-byte blank where the first
// blank of the name is (else last); short names end in full-width blanks.
Bytes Encode_Name(std::string_view listText, std::size_t length);

} // namespace vt
