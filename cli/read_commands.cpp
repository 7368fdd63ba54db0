#include "commands.h"

#include "common.h"
#include "output.h"

#include "classes.h"
#include "hextext.h"
#include "image.h"
#include "palette.h"
#include "teams.h"

#include <optional>
#include <string>
#include <vector>

namespace vt::cli {
namespace {

std::vector<std::string> Kit_Slots(std::string_view kitText) {
    std::vector<std::string> slots;
    for (const std::string_view caption : Kit_Captions(kitText))
        if (!caption.empty())
            slots.emplace_back(caption);
    return slots;
}

} // namespace

int Cmd_Teams(const ParsedArgs& args) {
    const std::string listArg = Ascii_Case(args.value("--list", "2d"), Case::Lower);
    if (listArg != "2d" && listArg != "3d")
        return Fail(kExitUsage, "Lista non valida: \"" + args.value("--list") + "\" (2d o 3d)");
    const TeamList list = listArg == "2d" ? TeamList::List2D : TeamList::List3D;

    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Names_End(list));

    const bool json = args.has("--json");
    const auto names = Team_Names(list);
    std::string out = json ? "[" : "";
    for (int id = 0; id < static_cast<int>(names.size()); ++id) {
        const std::string stored = Show_Team_Name(image, id, list);
        if (json) {
            out += id ? ",\n " : "\n ";
            out += "{\"index\":" + std::to_string(id) + ",\"team\":" + Json_String(names[id]) +
                   ",\"name\":" + Json_String(stored) + "}";
        } else {
            out += std::to_string(id) + "\t" + std::string(names[id]) + "\t" + stored + "\n";
        }
    }
    if (json)
        out += "\n]\n";
    return Emit(out);
}

int Cmd_Palette(const ParsedArgs& args) {
    const auto picked = Team_Kit_Args(args, 1, false);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;

    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Kit_End(team, kit));
    const PaletteBlock block = Read_Palette_Block(image, team);
    if (!block.status)
        return Fail(kExitFailed, "Lettura della tavolozza non riuscita: " + block.status.error);

    const std::vector<std::string> slots = Kit_Slots(kit == 1 ? block.kit1Text : block.kit2Text);
    if (!args.has("--json"))
        return Emit(Join(slots, " ") + "\n");
    std::vector<std::string> quoted;
    for (const std::string& s : slots)
        quoted.push_back(Json_String(s));
    return Emit("{\"index\":" + std::to_string(team) +
                ",\"team\":" + Json_String(Team_Names(TeamList::List2D)[team]) +
                ",\"kit\":" + std::to_string(kit) + ",\"colours\":[" + Join(quoted, ",") + "]}\n");
}

int Cmd_Classes(const ParsedArgs& args) {
    const int team = Team_Arg(TeamList::List3D, args.positional[1]);
    if (team < 0)
        return Unknown_Team(TeamList::List3D, args.positional[1]);

    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Away_Class_Pos(team) + kClassEntryBytes - 1);
    const StoredClasses stored = Read_Classes(image, team);
    if (!stored.status)
        return Fail(kExitFailed, "Lettura delle classi non riuscita: " + stored.status.error);

    const auto home = Class_Name_For_Code(stored.homeCode);
    const auto away = Class_Name_For_Code(stored.awayCode);
    if (!args.has("--json")) {
        return Emit("HOME\t" + stored.homeCode + "\t" + std::string(home.value_or("-")) + "\n" +
                    "AWAY\t" + stored.awayCode + "\t" + std::string(away.value_or("-")) + "\n");
    }
    auto side = [](const std::string& code, const std::optional<std::string_view>& name) {
        return "{\"code\":" + Json_String(code) +
               ",\"name\":" + (name ? Json_String(*name) : "null") + "}";
    };
    return Emit("{\"index\":" + std::to_string(team) +
                ",\"team\":" + Json_String(Team_Names(TeamList::List3D)[team]) + ",\"home\":" +
                side(stored.homeCode, home) + ",\"away\":" + side(stored.awayCode, away) + "}\n");
}

} // namespace vt::cli
