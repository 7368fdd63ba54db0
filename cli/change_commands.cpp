// Commands that say what changes mean in the game: diff (and what reads patches the same way).
#include "commands.h"
#include "common.h"
#include "output.h"

#include "changes.h"
#include "hextext.h"
#include "palette.h"
#include "patchinfo.h"
#include "patchmerge.h"
#include "teamimport.h"
#include "teamsource.h"

#include <filesystem>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vt::cli {

namespace {

std::string Json_Or_Null(const std::optional<std::string>& text) {
    return text ? Json_String(Printable_Field(*text)) : "null";
}

std::string Numbers_Json(const std::vector<std::uint64_t>& numbers) {
    std::vector<std::string> items;
    for (std::uint64_t n : numbers)
        items.push_back(std::to_string(n));
    return "[" + Join(items, ",") + "]";
}

std::string Side_Name(ClassSide side) {
    return side == ClassSide::Home ? "home" : "away";
}

std::string List_Name(TeamList list) {
    return list == TeamList::List2D ? "2d" : "3d";
}

struct Described {
    std::optional<std::string> format;
    std::optional<std::string> description;
    std::optional<std::string> state;
};

std::string Report_Json(const ChangeReport& report, const Described& about) {
    std::vector<std::string> changes;
    for (const PaletteChange& c : report.palettes)
        changes.push_back(
            "{\"kind\":\"palette\",\"team\":" + std::to_string(c.team) +
            ",\"name\":" + Json_String(Team_Names(TeamList::List2D)[c.team]) +
            ",\"kit\":" + std::to_string(c.kit) + ",\"slot\":" + std::to_string(c.slot) +
            ",\"old\":" + Json_Or_Null(c.old) + ",\"new\":" + Json_String(c.now) + "}");
    for (const ClassChange& c : report.classes)
        changes.push_back("{\"kind\":\"classes\",\"team\":" + std::to_string(c.team) +
                          ",\"name\":" + Json_String(Team_Names(TeamList::List3D)[c.team]) +
                          ",\"side\":\"" + Side_Name(c.side) + "\",\"old\":" + Json_Or_Null(c.old) +
                          ",\"new\":" + Json_String(c.now) + "}");
    for (const NameChange& c : report.names)
        changes.push_back("{\"kind\":\"name\",\"team\":" + std::to_string(c.team) + ",\"list\":\"" +
                          List_Name(c.list) + "\",\"old\":" + Json_Or_Null(c.old) +
                          ",\"new\":" + Json_String(Printable_Field(c.now)) + "}");
    return "{\"format\":" + Json_Or_Null(about.format) +
           ",\"description\":" + Json_Or_Null(about.description) +
           ",\"state\":" + Json_Or_Null(about.state) + ",\"changes\":[" + Join(changes, ",") +
           "],\"check_bytes\":{\"sectors\":" + Numbers_Json(report.checkByteSectors) +
           "},\"other\":{\"bytes\":" + std::to_string(report.otherBytes) +
           ",\"sectors\":" + Numbers_Json(report.otherSectors) + "}}\n";
}

// The team a change belongs to, as one key for both lists: its 3D index.
int Team_Key(TeamList list, int team) {
    return list == TeamList::List2D ? Team_3D_From_2D(team) : team;
}

std::string Team_Heading(int key) {
    for (int team = 0; team < kTeams2D; ++team)
        if (Team_3D_From_2D(team) == key)
            return std::string(Team_Names(TeamList::List2D)[team]);
    return std::string(Team_Names(TeamList::List3D)[key]);
}

std::string Old_Text(const std::optional<std::string>& old) {
    return old ? Printable_Field(*old) : "?";
}

// One line per change, under the team's name; then the counts unless `changesOnly`.
std::string Report_Text(const ChangeReport& report, bool changesOnly = false) {
    std::map<int, std::vector<std::string>> byTeam; // by 3D index: the game's own order
    for (const PaletteChange& c : report.palettes)
        byTeam[Team_Key(TeamList::List2D, c.team)].push_back(Kit_Name(c.kit) + ", colore " +
                                                             std::to_string(c.slot) + ": " +
                                                             Old_Text(c.old) + " -> " + c.now);
    for (const ClassChange& c : report.classes)
        byTeam[c.team].push_back(std::string("classe ") +
                                 (c.side == ClassSide::Home ? "HOME" : "AWAY") + ": " +
                                 Old_Text(c.old) + " -> " + c.now);
    for (const NameChange& c : report.names)
        byTeam[Team_Key(c.list, c.team)].push_back("nome (lista " + List_Name(c.list) + "): \"" +
                                                   Old_Text(c.old) + "\" -> \"" +
                                                   Printable_Field(c.now) + "\"");
    std::string out;
    for (const auto& [key, lines] : byTeam) {
        out += Team_Heading(key) + "\n";
        for (const std::string& line : lines)
            out += "  " + line + "\n";
    }
    if (changesOnly)
        return out;
    out += "modifiche: " + std::to_string(report.count()) + " (colori " +
           std::to_string(report.palettes.size()) + ", classi " +
           std::to_string(report.classes.size()) + ", nomi " + std::to_string(report.names.size()) +
           ")\n";
    out += "settori con soli byte di controllo cambiati: " +
           std::to_string(report.checkByteSectors.size()) + "\n";
    out += "altri byte cambiati: " + std::to_string(report.otherBytes);
    if (report.otherBytes)
        out += " (settori " + Sector_List(report.otherSectors) + ")";
    out += "\n";
    return out;
}

// The teams that --team and --all name; nullopt after the message.
std::optional<TeamPick> Team_Pick_Args(const ParsedArgs& args) {
    TeamPick pick;
    const bool palettes = args.has("--palettes"), classes = args.has("--classes");
    pick.palettes = palettes || !classes;
    pick.classes = classes || !palettes;
    const std::vector<std::string> named = args.values("--team");
    if (args.has("--all") == !named.empty()) {
        Fail(kExitUsage, "Indicare le squadre con --team oppure --all");
        return std::nullopt;
    }
    if (args.has("--all")) {
        for (int team = 0; team < kTeams2D; ++team)
            pick.teams2d.push_back(team);
        if (!pick.palettes)
            for (int team = 0; team < kTeams3D; ++team)
                pick.classesOnly.push_back(team);
        return pick;
    }
    for (const std::string& text : named) {
        if (const int team = Team_Arg(TeamList::List2D, text); team >= 0) {
            pick.teams2d.push_back(team);
        } else if (const int only3d = Team_Arg(TeamList::List3D, text);
                   only3d >= 0 && !pick.palettes) {
            pick.classesOnly.push_back(only3d);
        } else {
            Unknown_Team(pick.palettes ? TeamList::List2D : TeamList::List3D, text);
            return std::nullopt;
        }
    }
    return pick;
}

} // namespace

int Cmd_Import_Teams(const ParsedArgs& args) {
    const auto pick = Team_Pick_Args(args);
    if (!pick)
        return kExitUsage;
    const auto options = Save_Options_Arg(args);
    if (!options)
        return kExitUsage;
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadWrite))
        return rc;
    const std::string& from = args.positional[1];
    OpenedTeamSource source;
    if (Is_Patch_File(from)) {
        source = Patch_Team_Source(image, from);
        if (!source.source)
            return Fail(kExitFailed, "Importazione non riuscita: " + source.status.error +
                                         ": nulla è stato scritto");
    } else {
        auto other = std::make_shared<Image>();
        if (int rc = Open_Checked(from, *other, Access::ReadOnly))
            return rc;
        source = Image_Team_Source(image, std::move(other));
        if (!source.source)
            return Fail(kExitUsage, source.status.error);
    }
    const auto plan = Team_Import_Plan(image, source.source->Side(image), *pick);
    if (!plan)
        return Fail(kExitFailed,
                    "Importazione non riuscita: " + plan.error() + ": nulla è stato scritto");
    if (Status saved = Save_Runs(image, std::span<const ByteRun>(plan->runs),
                                 {Team_Import_Title(from), 0, -1}, *options);
        !saved)
        return Fail(kExitFailed, "Salvataggio non riuscito: " + saved.error);
    return Emit(Report_Text(plan->changes, true));
}

int Cmd_Restore(const ParsedArgs& args) {
    const std::string& text = args.positional[1];
    const bool classesAsked = args.has("--classes");
    TeamPick pick;
    pick.palettes = args.has("--kit") || !classesAsked;
    pick.classes = false;
    if (pick.palettes) {
        const auto kit = Kit_Arg(args, false);
        if (!kit)
            return kExitUsage;
        pick.kit = args.has("--kit") ? *kit : 0;
        const int team = Team_Arg(TeamList::List2D, text);
        if (team < 0)
            return Unknown_Team(TeamList::List2D, text);
        pick.teams2d.push_back(team);
    }
    if (classesAsked || !args.has("--kit")) {
        const int team = Team_Arg(TeamList::List3D, text);
        if (team < 0)
            return Unknown_Team(TeamList::List3D, text);
        pick.classesOnly.push_back(team);
    }
    SaveOptions options;
    Image image;
    if (int rc = Open_To_Save(args, image, options))
        return rc;
    const auto plan = Restore_Plan(image, pick);
    if (!plan)
        return Fail(kExitFailed,
                    "Ripristino non riuscito: " + plan.error() + ": nulla è stato scritto");
    const std::vector<ByteRun>& runs = plan->runs;
    const ChangeReport& changes = plan->changes;
    if (changes.count() == 0)
        return Fail(kExitFailed, "Nulla da ripristinare: " + Printable_Field(text) +
                                     " è com'era prima del primo salvataggio");
    const std::string what = "Ripristino " + Printable_Field(text);
    if (Status saved = Save_Runs(image, std::span<const ByteRun>(runs), {what, 0, -1}, options);
        !saved)
        return Fail(kExitFailed, "Salvataggio non riuscito: " + saved.error);
    return Emit(Report_Text(changes, true));
}

namespace {

std::string State_Words(PatchState state) {
    switch (state) {
    case PatchState::Applicable:
        return "applicabile";
    case PatchState::Applied:
        return "già applicata";
    case PatchState::PartlyApplied:
        return "applicata in parte";
    case PatchState::OtherImage:
        return "per un'altra immagine";
    }
    return {};
}

} // namespace

int Cmd_Patch_Info(const ParsedArgs& args) {
    Image image;
    const bool against = args.has("--image");
    if (against)
        if (int rc = Open_Checked(args.value("--image"), image, Access::ReadOnly))
            return rc;
    const DescribedPatch described =
        Describe_Patch_File(args.positional[0], against ? &image : nullptr);
    if (!described.info)
        return Fail(kExitFailed, described.info.error());
    const PatchInfo& info = *described.info;
    if (args.has("--json"))
        return Emit(Report_Json(
            info.changes,
            {info.format, info.description,
             info.state ? std::optional<std::string>(State_Name(*info.state)) : std::nullopt}));
    std::string out = "formato: " + info.format + "\n";
    if (info.description)
        out += "descrizione: " + Printable_Field(*info.description) + "\n";
    if (info.state)
        out += "stato: " + State_Words(*info.state) + "\n";
    if (info.statedOnly)
        out += "solo i byte che la patch dà per esteso: quelli che copia da altrove si vedono "
               "con --image\n";
    return Emit(out + Report_Text(info.changes));
}

int Cmd_Diff(const ParsedArgs& args) {
    Image a, b;
    if (int rc = Open_Checked(args.positional[0], a, Access::ReadOnly))
        return rc;
    if (int rc = Open_Checked(args.positional[1], b, Access::ReadOnly))
        return rc;
    if (a.size() != b.size())
        return Fail(kExitUsage, "Le due immagini non hanno la stessa dimensione (" +
                                    std::to_string(a.size()) + " e " + std::to_string(b.size()) +
                                    " byte)");
    const Result<ChangeReport> report = Diff_Images(a, b);
    if (!report)
        return Fail(kExitFailed, "Confronto non riuscito: " + report.error());
    return Emit(args.has("--json") ? Report_Json(*report, {}) : Report_Text(*report));
}

namespace {

std::vector<std::string> Patch_Args(const ParsedArgs& args, std::size_t from) {
    return std::vector<std::string>(args.positional.begin() + std::ptrdiff_t(from),
                                    args.positional.end());
}

// Whether the patches merged; says why not otherwise.
bool Merged_Or_Told(const MergedPatches& merged) {
    if (merged.status)
        return true;
    for (const std::string& conflict : merged.conflicts)
        Warn("conflitto: " + conflict);
    Fail(kExitFailed, "Patch non unite: " + merged.status.error +
                          (merged.otherImage ? " (--force la legge comunque)" : "") +
                          ": nulla è stato scritto");
    return false;
}

// The plan of the patches named from `from` on, merged as the options say.
PatchesPlan Plan_Of_Args(const ParsedArgs& args, const Image& image, std::size_t from) {
    return Plan_Patches(image, Patch_Args(args, from),
                        {{args.has("--later-wins"), args.has("--force")}});
}

} // namespace

int Apply_Several_Patches(const ParsedArgs& args) {
    if (args.has("--undo"))
        return Fail(kExitUsage, "--undo toglie una patch sola");
    if (args.has("--keep-sectors-valid") && args.has("--write-as-is"))
        return Fail(kExitUsage, "--keep-sectors-valid e --write-as-is si escludono");
    SaveOptions save;
    Image image;
    if (int rc = Open_To_Save(args, image, save))
        return rc;
    const PatchesPlan plan = Plan_Of_Args(args, image, 1);
    if (!Merged_Or_Told(plan.merged))
        return kExitFailed;
    save.raw = args.has("--write-as-is");
    if (Status saved = Save_Patches(image, plan, save); !saved)
        return Fail(kExitFailed, "Patch non applicate: " + saved.error);
    return Emit("Applicate: " + std::to_string(args.positional.size() - 1) + " patch\t" +
                std::to_string(plan.changedBytes) + " byte cambiati\n");
}

int Cmd_Merge_Patches(const ParsedArgs& args) {
    const std::string& out = args.positional[1];
    const PatchFormatInfo* format =
        args.has("--format") ? Format_Named(args.value("--format")) : Format_Of_Name(out);
    if (!format)
        return Fail(kExitUsage, "Formato della patch sconosciuto per " + Quoted(out) +
                                    " (--format ppf|xdelta|bps|ips, o l'estensione)");
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    const PatchesPlan plan = Plan_Of_Args(args, image, 2);
    if (!Merged_Or_Told(plan.merged))
        return kExitFailed;
    if (Status written = Write_Merged_Patch(image, plan.merged.runs, *format, out); !written)
        return Fail(kExitFailed, "Patch non scritta: " + written.error);
    return Emit(Printable_Field(out) + "\n");
}

} // namespace vt::cli
