#include "commands.h"

#include "common.h"
#include "output.h"

#include "classes.h"
#include "colour.h"
#include "fileio.h"
#include "hextext.h"
#include "image.h"
#include "kitfile.h"
#include "palette.h"
#include "teams.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::cli {
namespace {

// A save that would grow the file was refused by the core: that is never the game's image.
int Save_Failed(const Image& image, const Status& saved) {
    if (saved.kind == Failure::PastEnd)
        return Fail(kExitFailed, "L'immagine " + image.path() + " è troppo corta (" +
                                     std::to_string(image.size()) + " byte) per la posizione " +
                                     std::to_string(saved.position) + ": nessun byte scritto");
    return Fail(kExitFailed, "Salvataggio non riuscito: " + saved.error);
}

std::string Class_List() {
    std::vector<std::string> names;
    for (const ColourClass& c : Colour_Classes())
        names.emplace_back(c.name);
    return Join(names, ", ");
}

std::string Group_Members(ClashGroup group) {
    std::vector<std::string> names;
    for (const ColourClass& c : Colour_Classes())
        if (c.group == group)
            names.emplace_back(c.name);
    return Join(names, ", ");
}

} // namespace

// Saves a kit as the window's save does.
int Save_Palette(const ParsedArgs& args, int team, int kit, const std::string& slotText,
                 const std::string& what) {
    SaveOptions options;
    Image image;
    if (int rc = Open_To_Save(args, image, options))
        return rc;
    const Status saved = Save_Kit_Palette(image, team, kit, slotText, options, what);
    if (!saved)
        return Save_Failed(image, saved);
    return kExitOk;
}

int Cmd_Set_Palette(const ParsedArgs& args) {
    const auto picked = Team_Kit_Args(args, 1, true);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;
    // The window only ever saves four-digit captions; anything else here is a typing slip that
    // would shift every later colour.
    std::string slotText;
    for (std::size_t i = 2; i < args.positional.size(); ++i) {
        const std::string& colour = args.positional[i];
        if (!Is_Colour_Text(colour))
            return Fail(kExitUsage, "Colore non valido: \"" + colour +
                                        "\" (quattro cifre esadecimali, per es. FF7F)");
        slotText += colour;
    }

    return Save_Palette(args, team, kit, slotText);
}

int Cmd_Export(const ParsedArgs& args) {
    if (args.has("--all"))
        return Cmd_Export_All(args);
    if (args.positional.size() != 2)
        return Fail(kExitUsage, "Servono IMAGE e TEAM (o IMAGE --all)");
    const int team = Team_Arg(TeamList::List2D, args.positional[1]);
    if (team < 0)
        return Unknown_Team(TeamList::List2D, args.positional[1]);
    const std::string dir = args.value("--dir");

    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Kit_End(team, 2));
    const Result<std::string> fileName =
        Kit_File_Name(Show_Team_Name(image, team, TeamList::List2D));
    if (!fileName)
        return Fail(kExitFailed, "Esportazione non riuscita: " + fileName.error());
    const PaletteBlock block = Read_Palette_Block(image, team);
    if (!block.status)
        return Fail(kExitFailed, "Lettura della tavolozza non riuscita: " + block.status.error);

    const std::string path =
        dir.empty() ? *fileName : (std::filesystem::path(dir) / *fileName).string();
    const Status written = Write_Kit_File(path, block.kitsText(), Image_Files(image.path()));
    if (!written)
        return Fail(kExitFailed, written.error);
    return Emit(path + "\n");
}

int Cmd_Import(const ParsedArgs& args) {
    const std::string& kitPath = args.positional[1];
    const auto picked = Team_Kit_Args(args, 2, true);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;

    const Result<std::optional<std::string>> read = Read_Kit_File(kitPath);
    if (!read)
        return Fail(kExitFailed, read.error());
    // No line read: the import text is still the empty start value.
    const KitTexts texts = Split_Kit_Line(read->value_or(""));
    const auto slots = Kit_File_Colours(kit == 1 ? texts.kit1 : texts.kit2);
    if (!slots)
        return Fail(kExitFailed, "File non corretto");
    std::string slotText;
    for (const std::string& s : *slots)
        slotText += s;

    const std::string kitName = std::filesystem::path(kitPath).filename().string();
    return Save_Palette(args, team, kit, slotText,
                        "Importa " + kitName + " in " +
                            std::string(Team_Names(TeamList::List2D)[std::size_t(team)]));
}

int Cmd_Set_Classes(const ParsedArgs& args) {
    const int team = Team_Arg(TeamList::List3D, args.positional[1]);
    if (team < 0)
        return Unknown_Team(TeamList::List3D, args.positional[1]);
    const int home = Find_Class(args.positional[2]);
    const int away = Find_Class(args.positional[3]);
    for (const auto& [index, text] :
         {std::pair{home, args.positional[2]}, std::pair{away, args.positional[3]}}) {
        if (index < 0)
            return Fail(kExitUsage, "Colore sconosciuto: \"" + text + "\" (" + Class_List() + ")");
    }
    const auto& classes = Colour_Classes();
    if (Classes_Clash(home, away)) {
        const ClashGroup group = classes[home].group;
        return Fail(kExitUsage, "HOME " + std::string(classes[home].name) + " e AWAY " +
                                    std::string(classes[away].name) +
                                    " sono nello stesso gruppo \"" +
                                    std::string(Clash_Group_Name(group)) + "\" (" +
                                    Group_Members(group) + "): scegli colori di gruppi diversi");
    }

    SaveOptions options;
    Image image;
    if (int rc = Open_To_Save(args, image, options))
        return rc;
    const Status saved = Save_Classes(image, team, classes[home].code, classes[away].code, options);
    if (!saved)
        return Save_Failed(image, saved);
    return kExitOk;
}

} // namespace vt::cli
