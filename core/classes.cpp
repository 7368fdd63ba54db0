#include "classes.h"

#include "colour.h"
#include "hextext.h"
#include "palette.h"
#include "sector.h"
#include "teams.h"

#include <algorithm>
#include <cctype>

namespace vt {

namespace {

constexpr std::array<ColourClass, kClassCount> kClasses{{
    {"Bianco", "FF7F", "Bc", ClashGroup::Light},
    {"Nero", "2104", "Nr", ClashGroup::Dark},
    {"Verde", "E003", "Vr", ClashGroup::Green},
    {"Giallo", "FF03", "Gl", ClashGroup::Light},
    {"Rosso", "1F00", "Rs", ClashGroup::Red},
    {"Blu", "007C", "Bl", ClashGroup::Dark},
    {"Celeste", "E07F", "Cs", ClashGroup::Light},
    {"Violetto", "1F7C", "Vl", ClashGroup::Red},
}};

struct GroupName {
    ClashGroup group;
    std::string_view name;
};

constexpr std::array<GroupName, 4> kGroupNames{{
    {ClashGroup::Light, "light"},
    {ClashGroup::Dark, "dark"},
    {ClashGroup::Green, "green"},
    {ClashGroup::Red, "red"},
}};

bool Same_Ignoring_Case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const std::array<ColourClass, kClassCount>& Colour_Classes() {
    return kClasses;
}

std::string_view Clash_Group_Name(ClashGroup group) {
    for (const GroupName& entry : kGroupNames)
        if (entry.group == group)
            return entry.name;
    return {};
}

std::optional<std::string_view> Class_Name_For_Code(std::string_view classCode) {
    for (const ColourClass& c : kClasses)
        if (c.code == classCode)
            return c.name;
    return std::nullopt;
}

int Find_Class(std::string_view name) {
    for (std::size_t i = 0; i < kClasses.size(); ++i)
        if (Same_Ignoring_Case(kClasses[i].name, name))
            return static_cast<int>(i);
    return -1;
}

bool Classes_Clash(int classA, int classB) {
    if (classA < 0 || classA >= kClassCount || classB < 0 || classB >= kClassCount)
        return false;
    return kClasses[static_cast<std::size_t>(classA)].group ==
           kClasses[static_cast<std::size_t>(classB)].group;
}

ImagePos Home_Class_Pos(int team3d) {
    return kHomeClassBase + kClassEntryBytes * (team3d + 1);
}

ImagePos Away_Class_Pos(int team3d) {
    return kAwayClassBase + kClassEntryBytes * (team3d + 1);
}

StoredClasses Read_Classes(const Image& image, int team3d) {
    StoredClasses stored;
    if (!Is_Team(TeamList::List3D, team3d)) {
        stored.status = No_Such_Team(team3d);
        return stored;
    }
    const ReadResult home = image.Read_Bytes(Home_Class_Pos(team3d), kClassEntryBytes);
    const ReadResult away = image.Read_Bytes(Away_Class_Pos(team3d), kClassEntryBytes);
    stored.homeCode = Compact_Hex(home.bytes);
    stored.awayCode = Compact_Hex(away.bytes);
    stored.got = home.got + away.got;
    stored.status = home.status ? away.status : home.status;
    return stored;
}

Bytes Class_Code_Bytes(std::string_view classCode) {
    return Slot_Text_Bytes(classCode);
}

Status Save_Classes(Image& image, int team3d, std::string_view homeCode, std::string_view awayCode,
                    const SaveOptions& options) {
    if (!Is_Team(TeamList::List3D, team3d))
        return Nothing_Written(No_Such_Team(team3d));
    for (std::string_view code : {homeCode, awayCode})
        if (!Is_Colour_Text(code))
            return Nothing_Written(
                Status::Fail("Codice di classe \"" + std::string(code) + "\" non valido"));
    const std::array<ByteRun, 2> runs{ByteRun{Home_Class_Pos(team3d), Class_Code_Bytes(homeCode)},
                                      ByteRun{Away_Class_Pos(team3d), Class_Code_Bytes(awayCode)}};
    const SaveInfo info{"Classi " + std::string(Team_Names(TeamList::List3D)[std::size_t(team3d)]),
                        3, team3d};
    return Save_Runs(image, runs, info, options);
}

} // namespace vt
