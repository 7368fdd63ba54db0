/*
 * Maps the teams of two lists to where their names lie in the image, and turns those names from
 * stored bytes into text and back. A single constant table feeds everything: at compile time it is
 * folded into lookup arrays that join the 2D index, the 3D index and the table rows, so nothing
 * here changes at run time. A lookup by index goes through the 3D index to a run of rows and comes
 * out as positions and lengths. Reading a name decodes the bytes at each of those places and joins
 * the results. Encoding works from a text and a byte length alone and returns bytes without
 * touching the image.
 */
#include "teams.h"

#include "hextext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace vt {

namespace {

// Must stay outside 0..85, since Build_Teams uses every other index2d directly as an array index.
constexpr int kNot2D = -1;

// One row per stored piece of a team's name, the teams in the order of the 3D list; a name stored
// in pieces has a row for each, one after the other, in reading order.
struct TeamRow {
    int index2d; // kNot2D for the 3D-only teams
    std::string_view name;
    ImagePos position;
    int length;       // bytes
    // Name_Pieces adds this for List2D, so one row can give the two lists different lengths.
    int longer2d = 0; // bytes the 2D list reads beyond `length`
};

// One row more than there are 3D teams, because one name takes two rows. Rows are grouped by equal
// neighbouring names, so the pieces of a name must stay adjacent and spelled alike, and two
// different teams side by side must not share a name.
constexpr std::array<TeamRow, kTeams3D + 1> kTeamRows{{
    {0, "Ireland", 2003981, 14},
    {1, "Scotland", 2003965, 14},
    {2, "Wales", 2003953, 10},
    {3, "England", 2003937, 14},
    {4, "Portugal", 2003621, 4}, // stored in two pieces
    {4, "Portugal", 2003929, 6},
    {5, "Spain", 2003609, 10},
    {6, "France", 2003597, 10},
    {7, "Belgium", 2003585, 10},
    {8, "Netherland", 2003573, 10},
    {9, "Switzerland", 2003561, 10},
    {10, "Italy", 2003549, 10},
    {11, "Czech", 2003537, 10},
    {12, "Germany", 2003525, 10},
    {13, "Denmark", 2003513, 10},
    {14, "Norway", 2003501, 10},
    {15, "Sweden", 2003485, 12},
    {16, "Finland", 2003469, 14},
    {17, "Poland", 2003457, 10},
    {18, "Slovakia", 2003445, 10},
    {19, "Austria", 2003429, 14},
    {20, "Hungary", 2003417, 10},
    {21, "Slovenia", 2003405, 10},
    {22, "Croatia", 2003393, 10},
    {23, "Yugoslavia", 2003377, 14},
    {24, "Rumania", 2003365, 10},
    {25, "Bulgaria", 2003353, 10},
    {26, "Greece", 2003341, 10},
    {27, "Turkey", 2003329, 10},
    {28, "Ukrainia", 2003317, 10},
    {29, "Russia", 2003305, 10},
    {30, "Morocco", 2003293, 10},
    {31, "Tunisia", 2003281, 10},
    {32, "Egypt", 2003269, 10},
    {33, "Nigeria", 2003253, 14},
    {34, "Cameroon", 2003241, 10},
    {35, "S. Africa", 2003229, 10},
    {36, "Senegal", 2003217, 10},
    {37, "Usa", 2003205, 10},
    {38, "Mexico", 2003193, 10},
    {39, "Costarica", 2003181, 10},
    {40, "Colombia", 2003169, 10},
    {41, "Brazil", 2003157, 10},
    {42, "Peru", 2003145, 8},
    {43, "Chile", 2003133, 10},
    {44, "Paraguay", 2003121, 10},
    {45, "Uruguay", 2003109, 10},
    {46, "Argentina", 2003093, 14},
    {47, "Ecuador", 2003081, 10},
    {48, "Japan", 2003069, 10},
    {49, "Korea", 2003057, 10},
    {50, "China", 2003045, 10},
    {51, "Iran", 2003033, 10},
    {52, "Arabia S.", 2003017, 14},
    {53, "Australia", 2003001, 14},
    {kNot2D, "Euro AllStars", 2002977, 17},
    {kNot2D, "World AllStars", 2002953, 19},
    {kNot2D, "Classic England", 2002925, 26},
    {kNot2D, "Classic France", 2002901, 22},
    {kNot2D, "Classic Netherland", 2002877, 22},
    {kNot2D, "Classic Italy", 2002853, 22},
    {kNot2D, "Classic Germany", 2002833, 18},
    {kNot2D, "Classic Brazil", 2002809, 22},
    {kNot2D, "Classic Argentina", 2002781, 24},
    {54, "Manchester", 2002769, 10},
    {55, "Arsenal", 2002757, 10},
    {56, "Chelsea", 2002745, 10},
    {57, "Liverpool", 2002729, 14},
    {58, "Leeds", 2002713, 14},
    {59, "Newcastle", 2002701, 10},
    {60, "Aston Villa", 2002681, 14},
    {61, "Barcellona", 2002665, 14},
    {62, "Real Madrid", 2002653, 10},
    {63, "Valencia", 2002637, 14},
    {64, "Deportivo", 2002621, 14},
    {65, "Monaco", 2002605, 14},
    {66, "Marsiglia", 2002589, 14},
    {67, "P.S.G.", 2002573, 14},
    {68, "Bordeaux", 2002561, 10},
    {69, "Ajax", 2002545, 14},
    {70, "Feyenoord", 2002525, 18},
    {71, "P.S.V.", 2002513, 10},
    {72, "Inter", 2002501, 10},
    {73, "Juventus", 2002489, 10},
    {74, "Milan", 2002473, 14},
    {75, "Lazio", 2002461, 10},
    {76, "Parma", 2002449, 10},
    {77, "Fiorentina", 2002437, 10},
    {78, "Roma", 2002421, 8},
    {79, "Borussia Dort.", 2002401, 18},
    {80, "Bayer Monaco", 2002389, 10},
    {81, "Leverkusen", 2002377, 10},
    {82, "Olympiakos", 2002361, 14},
    {83, "Galatasaray", 2002341, 18},
    {84, "D. Kiev", 2002329, 10},
    {85, "Boca Junior", 2002317, 10, 1}, // the 2D list reads one byte more
}};

// Rows of one team: from the first with its index, while the name stays the same.
struct Teams {
    std::array<std::string_view, kTeams3D> names3d{};
    std::array<std::string_view, kTeams2D> names2d{};
    // Each 2D index needs a row in the table: one without a row would keep the default 0 and point
    // to the first 3D team.
    std::array<int, kTeams2D> index3dOf2d{};
    std::array<std::size_t, kTeams3D> firstRow{};
    std::array<std::size_t, kTeams3D> rowCount{};
};

// Numbers the 3D teams by counting name changes in one pass over the rows. Rows 4 and 5 are both
// "Portugal", so team 4 gets firstRow 4 and rowCount 2, and "Spain" in row 6 becomes team 5. The
// nine 3D-only teams shift what follows: "Manchester" is 54 in 2D and 63 in 3D.
constexpr Teams Build_Teams() {
    Teams t;
    int team = -1;
    for (std::size_t r = 0; r < kTeamRows.size(); ++r) {
        const TeamRow& row = kTeamRows[r];
        // The test on `team` comes first so that row 0 never looks at the row before it.
        if (team < 0 || kTeamRows[r - 1].name != row.name) {
            ++team;
            t.names3d[std::size_t(team)] = row.name;
            t.firstRow[std::size_t(team)] = r;
            if (row.index2d != kNot2D) {
                t.names2d[std::size_t(row.index2d)] = row.name;
                t.index3dOf2d[std::size_t(row.index2d)] = team;
            }
        }
        // Outside the branch, so that a second piece is counted for the team already open.
        ++t.rowCount[std::size_t(team)];
    }
    return t;
}

constexpr Teams kTeams = Build_Teams();
// Too few distinct names would leave the last slot empty and fail here; too many would index past
// the arrays, which a constant expression does not allow.
static_assert(kTeams.names3d.back() == kTeamRows.back().name, "one name per 3D team");

bool Same_Ignoring_Case(std::string_view a, std::string_view b) {
    // Giving both ends makes texts of different length unequal. The casts matter because
    // std::tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Full-width letter ranges: first byte, first second byte, count, plain code of the first.
struct CodeRange {
    std::uint8_t lead;
    std::uint8_t first;
    int count;
    int plain;
};

// The one-byte blank must stay first: Append_Full_Width skips that entry when it looks for a code
// to write.
constexpr std::array<CodeRange, 4> kCodeRanges{{
    {0x20, 0x20, 1, ' '},  // the one-byte blank, doubled by the name display
    {0x82, 0x60, 26, 'A'}, // full-width A..Z
    {0x82, 0x81, 26, 'a'}, // full-width a..z
    {0x81, 0x44, 1, '.'},  // full-width full stop
}};
constexpr int kBlankCode = ' ';
constexpr std::size_t kCodeChars = 5; // "82 60"
constexpr std::size_t kGroupStep = 6; // five characters and the blank after them

// Exact form of a code: two upper-case pairs and one blank, as the name display cuts them.
int Plain_Code(std::string_view code) {
    if (code.size() != kCodeChars || code[2] != ' ')
        return kBlankCode;
    // Two ranges share the lead 82, so a miss in one goes on to the next. "82 61" matches at k = 1
    // in the first of them and gives 'A' + 1 = 'B'.
    for (const CodeRange& range : kCodeRanges) {
        if (Hex_Pair(range.lead) != code.substr(0, 2))
            continue;
        for (int k = 0; k < range.count; ++k)
            if (Hex_Pair(static_cast<std::uint8_t>(range.first + k)) == code.substr(3, 2))
                return range.plain + k;
    }
    // Codes outside the table end here too, such as "81 40", the full-width space that
    // Append_Full_Width writes.
    return kBlankCode;
}

constexpr std::uint8_t kOneByteBlank = 0x20;
constexpr std::array<std::uint8_t, 2> kFullWidthSpace{0x81, 0x40}; // shown as a blank

// Full-width codes of letters and the full stop, from the ranges the display reads; anything else
// becomes a full-width blank.
void Append_Full_Width(Bytes& out, std::string_view text) {
    // Each character gives exactly two bytes, which Encode_Name relies on for its length sums.
    for (char c : text) {
        const auto range =
            std::find_if(kCodeRanges.begin() + 1, kCodeRanges.end(),
                         [c](const CodeRange& r) { return c >= r.plain && c < r.plain + r.count; });
        if (range == kCodeRanges.end())
            out.insert(out.end(), kFullWidthSpace.begin(), kFullWidthSpace.end());
        else
            out.insert(out.end(), {range->lead, std::uint8_t(range->first + (c - range->plain))});
    }
}

// Text cut to `count` characters; a name that fits only without its blanks loses them.
std::string Fit(std::string text, std::size_t count) {
    // "D. KIEV" cut to 6 becomes "D.KIEV"; cut to 5 even the joined form is too long, so the blank
    // stays and the result is "D. KI".
    std::string joined = text;
    joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
    if (text.size() > count && joined.size() <= count)
        return joined;
    // The minimum keeps resize from lengthening a short text with null characters.
    text.resize(std::min(text.size(), count));
    return text;
}

} // namespace

std::span<const std::string_view> Team_Names(TeamList list) {
    // Both spans point into the constant tables, so they stay valid for the whole run of the
    // program.
    if (list == TeamList::List2D)
        return kTeams.names2d;
    return kTeams.names3d;
}

bool Is_Team(TeamList list, int id) {
    return id >= 0 && id < int(Team_Names(list).size());
}

Status No_Such_Team(int id) {
    return Status::Fail("Squadra " + std::to_string(id) + " inesistente");
}

int Team_3D_From_2D(int index2d) {
    if (index2d < 0 || index2d >= kTeams2D)
        return -1;
    return kTeams.index3dOf2d[std::size_t(index2d)];
}

int Find_Team(TeamList list, std::string_view text) {
    const auto names = Team_Names(list);
    // The first match wins, so for a name held twice the lower index is returned.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (Same_Ignoring_Case(names[i], text))
            return static_cast<int>(i);
    return -1;
}

namespace {

std::string Lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Edits (insert, delete, replace, swap of two neighbours) that turn `a` into `b`.
std::size_t Edit_Distance(std::string_view a, std::string_view b) {
    // d[i][j] is the cost of turning the first i characters of `a` into the first j of `b`; the
    // first row and column are pure inserts and deletes.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two swapped neighbours cost 1 instead of two replacements: "itlay" is one edit from
            // "italy". The bounds on i and j protect the indexes two back.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string_view> Closest_Teams(TeamList list, std::string_view text,
                                            std::size_t most) {
    constexpr std::size_t kLongestAsked = 64; // longer than any name: nothing is near it
    if (text.empty() || text.size() > kLongestAsked)
        return {};
    const std::string asked = Lowered(text);
    // One slip per three characters, but at least one: 5 characters allow 1, 9 allow 3.
    const std::size_t slips = std::max<std::size_t>(1, asked.size() / 3);
    struct Near {
        // 0 for names that begin with the text, 1 for names that hold it, 2 plus the distance for
        // the rest. "bra" gives "Brazil" 0 and "Classic Brazil" 1.
        std::size_t rank;
        std::size_t index;
    };
    std::vector<Near> near;
    const auto names = Team_Names(list);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string name = Lowered(names[i]);
        if (name.starts_with(asked)) {
            near.push_back({0, i});
        } else if (name.find(asked) != std::string::npos) {
            near.push_back({1, i});
        } else {
            // A slip in the whole name, or in its beginning when only that was typed.
            const std::size_t d = std::min(Edit_Distance(asked, name),
                                           Edit_Distance(asked, name.substr(0, asked.size())) + 1);
            // The beginning costs one extra, so it counts only from two allowed slips, that is six
            // characters. "argnet" is one swap from "argent", giving d = 2 and rank 4 for
            // "Argentina".
            if (d <= slips)
                near.push_back({2 + d, i});
        }
    }
    // Stable, so names of equal rank keep the order of the list.
    std::stable_sort(near.begin(), near.end(),
                     [](const Near& a, const Near& b) { return a.rank < b.rank; });
    std::vector<std::string_view> out;
    // Repeated names do not use up a place in `most`, because the limit counts what was put in
    // `out`.
    for (std::size_t i = 0; i < near.size() && out.size() < most; ++i)
        if (std::find(out.begin(), out.end(), names[near[i].index]) == out.end())
            out.push_back(names[near[i].index]); // a name the list holds twice, once
    return out;
}

std::vector<NameLocation> Name_Pieces(TeamList list, int id) {
    // A bad 2D index turns into -1 here, so the one range check below covers both lists.
    const int index3d = list == TeamList::List2D ? Team_3D_From_2D(id) : id;
    if (index3d < 0 || index3d >= kTeams3D)
        return {};
    std::vector<NameLocation> pieces;
    const std::size_t first = kTeams.firstRow[std::size_t(index3d)];
    for (std::size_t r = first; r < first + kTeams.rowCount[std::size_t(index3d)]; ++r) {
        const TeamRow& row = kTeamRows[r];
        // "Boca Junior" comes out as 11 bytes for the 2D list and 10 for the 3D list.
        pieces.push_back(
            {row.position, row.length + (list == TeamList::List2D ? row.longer2d : 0)});
    }
    return pieces;
}

std::optional<NameLocation> Name_Location(TeamList list, int id) {
    const std::vector<NameLocation> pieces = Name_Pieces(list, id);
    // One test rejects both an unknown team, with no pieces, and a name split in two.
    if (pieces.size() != 1)
        return std::nullopt;
    return pieces.front();
}

ImagePos Names_End(TeamList list) {
    ImagePos end = 0;
    // Table order is not position order, so every piece is compared. The -1 makes the end
    // inclusive: a piece of 14 bytes at 2003981 ends at 2003994.
    for (int id = 0; id < int(Team_Names(list).size()); ++id)
        for (const NameLocation& piece : Name_Pieces(list, id))
            end = std::max(end, piece.offset + piece.length - 1);
    return end;
}

int Full_Width_Char_Code(std::string_view fullWidthCode) {
    return Plain_Code(fullWidthCode);
}

std::string Decode_Name_Run(std::span<const std::uint8_t> run) {
    std::string text = Spaced_Hex(run);

    // The first one-byte blank becomes the code "20 20", which puts the characters after it
    // back on the grid of two-byte codes.
    if (const std::size_t p = text.find("20"); p != std::string::npos) {
        const std::string before = p == 0 ? std::string() : text.substr(0, p - 1);
        const std::string after = p + 3 <= text.size() ? text.substr(p + 3) : std::string();
        text = before + " 20 20 " + after;
    }

    // When the blank is the first byte, the text now starts with a separator, which would shift
    // every group by one character.
    text = std::string(Trim_Blanks(text));

    std::string shown;
    // A last group shorter than a full code is shown as a blank, since Plain_Code turns it down by
    // its size.
    for (std::size_t start = 0; start < text.size(); start += kGroupStep)
        shown += static_cast<char>(Plain_Code(std::string_view(text).substr(start, kCodeChars)));
    return shown;
}

std::string Show_Name_Run(const Image& image, ImagePos position, int length) {
    // Checked before the cast, which would turn a negative length into a huge size.
    if (length <= 0)
        return {};
    const ReadResult read = image.Read_Bytes(position, static_cast<std::size_t>(length));
    return Decode_Name_Run(read.bytes);
}

std::string Show_Team_Name(const Image& image, int id, TeamList list) {
    std::string shown;
    for (const NameLocation& piece : Name_Pieces(list, id))
        shown += Show_Name_Run(image, piece.offset, piece.length);
    return shown;
}

Bytes Encode_Name(std::string_view listText, std::size_t length) {
    const std::string text = Ascii_Case(listText, Case::Upper);
    // For an odd length the division drops the one byte that the one-byte blank will take.
    const std::size_t chars = length / 2;
    Bytes out;
    if (length % 2 == 0) {
        Append_Full_Width(out, Fit(text, chars));
    } else {
        const std::size_t blank = text.find(' ');
        // The limit keeps the part before the blank within the space and `chars - blank` from
        // wrapping below zero. With 11 bytes, "BOCA JUNIOR" gives 8 bytes for "BOCA", 1 for the
        // blank and 2 for "J".
        if (blank != std::string::npos && blank <= chars) {
            Append_Full_Width(out, text.substr(0, blank));
            out.push_back(kOneByteBlank);
            Append_Full_Width(out, Fit(text.substr(blank + 1), chars - blank));
        } else {
            Append_Full_Width(out, Fit(text, chars));
            // Follows the letters directly, even for a short name: "AJAX" in 11 bytes is 8 bytes,
            // this blank, then one full-width space.
            out.push_back(kOneByteBlank);
        }
    }
    // `out` is already odd or even as `length` is, so filling two bytes at a time ends exactly on
    // `length`.
    while (out.size() + 2 <= length)
        out.insert(out.end(), kFullWidthSpace.begin(), kFullWidthSpace.end());
    return out;
}

} // namespace vt
