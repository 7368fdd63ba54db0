// Commands that carry work to and from other programs: patches, palettes, batch exports.

#include "commands.h"

#include "common.h"
#include "output.h"

#include "batchnames.h"
#include "fileio.h"
#include "hextext.h"
#include "journal.h"
#include "kitfile.h"
#include "palette.h"
#include "palettefile.h"
#include "patchapply.h"
#include "patchmake.h"
#include "ppf.h"
#include "sidecar.h"

#include <filesystem>
#include <string>

namespace vt::cli {
namespace {

std::string File_Name(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// --description: warns when the 50-byte field cuts it.
std::string Description_Arg(const ParsedArgs& args) {
    const std::string text = args.value("--description");
    if (text.size() > kPpfDescriptionBytes)
        Warn("la descrizione è tagliata a " + std::to_string(kPpfDescriptionBytes) + " byte");
    return text;
}

std::string In_Dir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

// The kit file names of every team as the single export makes them, numbered within the run; ""
// for a team whose stored name gives none, after a warning.
std::vector<std::string> All_Kit_File_Names(const Image& image, bool& anyFailed) {
    std::vector<std::string> names;
    for (int team = 0; team < kTeams2D; ++team) {
        const auto name = Kit_File_Name(Show_Team_Name(image, team, TeamList::List2D));
        if (!name) {
            Warn("squadra " + std::to_string(team) + " saltata: " + name.error());
            anyFailed = true;
        }
        names.push_back(name ? *name : "");
    }
    std::vector<std::string> numbered = Numbered_Names(names, ".ADD");
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].empty())
            numbered[i].clear();
    return numbered;
}

std::string Team_Text(int team) {
    return std::string(Team_Names(TeamList::List2D)[std::size_t(team)]);
}

// --all: one file per kit of every team, each path printed as it is written.
int Export_All(const ParsedArgs& args, bool palettes) {
    if (args.positional.size() != 1)
        return Fail(kExitUsage, "Con --all si dà solo IMAGE");
    std::optional<PaletteFormat> format;
    if (palettes) {
        if (!args.has("--dir") || !args.has("--format"))
            return Fail(kExitUsage,
                        "Con --all servono --dir DIR e --format " +
                            Palette_Formats_Text(&PaletteFormatRow::extension, "", "|", "|"));
        format = Palette_Format_Named(args.value("--format"));
        if (!format)
            return Fail(kExitUsage,
                        "Formato non valido: \"" + args.value("--format") + "\" (" +
                            Palette_Formats_Text(&PaletteFormatRow::extension, "", ", ", " o ") +
                            ")");
    }
    const std::string dir = args.value("--dir");
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Kit_End(kTeams2D - 1, 2));
    bool anyFailed = false;
    const std::vector<std::string> names = All_Kit_File_Names(image, anyFailed);
    const std::vector<KeptFile> kept = Image_Files(image.path());
    for (int team = 0; team < kTeams2D; ++team) {
        const std::string& name = names[std::size_t(team)];
        if (name.empty())
            continue;
        // A path is printed once its file is written, whatever happens to the next.
        const auto written = [](const std::string& path, const Status& status) {
            return status ? Emit(path + "\n") : Fail(kExitFailed, status.error);
        };
        if (!palettes) {
            const PaletteBlock block = Read_Palette_Block(image, team);
            const std::string path = In_Dir(dir, name);
            if (int rc = written(path, block.status ? Write_Kit_File(path, block.kitsText(), kept)
                                                    : block.status))
                return rc;
        }
        for (int kit = 1; palettes && kit <= 2; ++kit) {
            const auto colours = Read_Kit_Colours(image, team, kit);
            const std::string path = In_Dir(dir, Palette_File_Name(name, kit, *format));
            if (int rc = written(
                    path, colours ? Write_Palette_File(path, *colours,
                                                       Team_Text(team) + ", " + Kit_Name(kit), kept)
                                  : colours.status()))
                return rc;
        }
    }
    return anyFailed ? kExitFailed : kExitOk;
}

} // namespace

int Cmd_Export_All(const ParsedArgs& args) {
    return Export_All(args, false);
}

int Cmd_Export_Palette(const ParsedArgs& args) {
    if (args.has("--all"))
        return Export_All(args, true);
    if (args.positional.size() != 3)
        return Fail(kExitUsage, "Servono IMAGE TEAM OUT (o IMAGE --all --dir DIR --format F)");
    const auto picked = Team_Kit_Args(args, 1, true);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;
    const std::string& out = args.positional[2];
    if (!Palette_Format_Of(out))
        return Fail(kExitUsage,
                    "Formato sconosciuto per " + out + " (" +
                        Palette_Formats_Text(&PaletteFormatRow::extension, ".", ", ", " o ") + ")");
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Kit_End(team, kit));
    const auto colours = Read_Kit_Colours(image, team, kit);
    if (!colours)
        return Fail(kExitFailed, "Lettura della tavolozza non riuscita: " + colours.error());
    if (const Status written = Write_Palette_File(
            out, *colours, Team_Text(team) + ", " + Kit_Name(kit), Image_Files(image.path()));
        !written)
        return Fail(kExitFailed, written.error);
    return Emit(out + "\n");
}

int Cmd_Import_Palette(const ParsedArgs& args) {
    const std::string& file = args.positional[1];
    const auto picked = Team_Kit_Args(args, 2, true);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;
    if (!Palette_Format_Of(file))
        return Fail(kExitUsage,
                    "Formato sconosciuto per " + file + " (" +
                        Palette_Formats_Text(&PaletteFormatRow::extension, ".", ", ", " o ") + ")");
    const auto palette = Read_Palette_File(file);
    if (!palette)
        return Fail(kExitFailed,
                    "Tavolozza non importata: " + palette.error() + ": nulla è stato scritto");
    KitColours current{};
    {
        Image image;
        if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
            return rc;
        const auto read = Read_Kit_Colours(image, team, kit);
        if (!read)
            return Fail(kExitFailed, "Lettura della tavolozza non riuscita: " + read.error());
        current = *read;
    }
    return Save_Palette(args, team, kit, Kit_Slot_Text(Kit_From_Palette(*palette, current)),
                        "Importa tavolozza " + File_Name(file) + " in " + Team_Text(team) + ", " +
                            Kit_Name(kit));
}

namespace {

// The format --format names, else the one OUT's extension says; false after a bad --format.
bool Patch_Format_Arg(const ParsedArgs& args, const std::string& out,
                      const PatchFormatInfo*& format) {
    format = args.has("--format") ? Format_Named(args.value("--format")) : Format_Of_Name(out);
    if (!format && args.has("--format")) {
        Fail(kExitUsage, "Formato non valido: \"" + Printable_Field(args.value("--format")) +
                             "\" (ppf, xdelta, bps o ips)");
        return false;
    }
    return true;
}

int Unknown_Patch_Format(const std::string& out) {
    return Fail(kExitUsage, "Formato sconosciuto per " + Printable_Field(out) +
                                " (.ppf, .xdelta, .vcdiff, .xd3, .bps, .ips, o --format F)");
}

} // namespace

int Cmd_Make_Patch(const ParsedArgs& args) {
    MakePatchOptions options;
    options.description = Description_Arg(args);
    options.undo = !args.has("--no-undo");
    const std::string& out = args.positional[2];
    std::string images[2];
    for (int i = 0; i < 2; ++i) {
        const Result<ImageTarget> target = Resolve_Image_Path(args.positional[std::size_t(i)]);
        if (!target)
            return Fail(kExitFailed, target.error());
        images[i] = target->path;
    }
    const PatchFormatInfo* format = nullptr;
    if (!Patch_Format_Arg(args, out, format))
        return kExitUsage;
    if (!format || format->format != PatchFormat::Ppf) {
        const MadeFormatPatch other = Make_Format_Patch(images[0], images[1], out, format, options);
        if (other.unknownFormat)
            return Unknown_Patch_Format(out);
        if (!other.status)
            return Fail(other.sizesDiffer ? kExitUsage : kExitFailed, other.status.error);
        return Emit(out + "\t" + std::to_string(other.bytes) + " byte di patch " +
                    std::string(format->display) + "\n");
    }
    const MadePatch made = Make_Patch(images[0], images[1], out, options);
    if (!made.status)
        return Fail(made.sizesDiffer ? kExitUsage : kExitFailed, made.status.error);
    return Emit(out + "\t" + std::to_string(made.bytes) + " byte diversi in " +
                std::to_string(made.records) + " record\n");
}

int Cmd_Export_Patch(const ParsedArgs& args) {
    const bool sidecar = args.has("--sidecar");
    if (sidecar != (args.positional.size() == 1))
        return Fail(kExitUsage, sidecar ? "Con --sidecar non si dà PATCH: il nome viene "
                                          "dall'immagine"
                                        : "Manca PATCH (o --sidecar)");
    if (!sidecar && (args.has("--restore") || args.has("--force")))
        return Fail(kExitUsage, "--restore e --force vanno con --sidecar");
    if (sidecar && args.has("--format"))
        return Fail(kExitUsage, "Con --sidecar la patch è PPF: --format non serve");
    const bool restore = args.has("--restore");
    Image image;
    if (int rc =
            Open_Checked(args.positional[0], image, restore ? Access::ReadWrite : Access::ReadOnly))
        return rc;
    ExportPatchOptions options;
    options.description = Description_Arg(args);
    options.withRepairs = args.has("--with-repairs");
    ExportedPatch exported;
    std::optional<Restored> restored;
    if (sidecar) {
        const std::string& named = args.positional[0];
        if (!args.has("--force") && Sidecar_Exists(named))
            return Fail(kExitFailed, "Il file " + Quoted(Sidecar_Path(named)) +
                                         " esiste già: nessuna patch scritta (--force per "
                                         "sostituirlo)");
        auto made = Make_Sidecar(image, named, options, args.has("--force"), restore);
        if (!made)
            return Fail(kExitFailed, made.error());
        exported = made->exported;
        restored = made->restored;
    } else {
        const PatchFormatInfo* format = nullptr;
        if (!Patch_Format_Arg(args, args.positional[1], format))
            return kExitUsage;
        options.format = format ? std::optional(format->format) : std::nullopt;
        exported = Export_Patch(image, options, [&args] { return args.positional[1]; });
        if (exported.refusal == ExportRefusal::UnknownFormat)
            return Unknown_Patch_Format(args.positional[1]);
        if (!exported.status)
            return Fail(kExitFailed, exported.status.error);
    }
    if (!exported.repairsLeftOut.empty())
        Warn("lasciati fuori i settori che differiscono dall'originale solo nei byte di controllo "
             "(EDC/ECC): " +
             Sector_List(exported.repairsLeftOut) + " (--with-repairs li include)");
    if (exported.empty)
        Warn("il registro non ha modifiche da esportare: la patch è vuota");
    std::string out = exported.path + "\t" + std::to_string(exported.bytes) + " byte diversi in " +
                      std::to_string(exported.records) + " record\n";
    if (restored)
        out += "restored: " + std::to_string(restored->bytes) + " byte\n";
    return Emit(out);
}

namespace {

// apply-patch for the formats told by content other than PPF.
int Apply_Other_Format(const ParsedArgs& args, const std::string& patchPath,
                       const OpenedSource& opened, const SaveOptions& save) {
    if (args.has("--undo"))
        return Fail(kExitUsage, "--undo vale solo per le patch PPF 3.0 con i dati di annullamento");
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadWrite))
        return rc;
    FormatApplyOptions options;
    options.force = args.has("--force");
    options.name = File_Name(patchPath);
    options.journal = save.journal;
    options.keep = save.keep;
    // The names are told before anything is written, so a closed output writes nothing.
    int printed = kExitOk;
    const FormatApplied applied =
        Apply_Format_Patch(image, opened.source, options, [&printed](const FormatApplied& a) {
            if (!a.names.empty())
                printed = Emit("Nomi nella patch: " + Printable_Field(a.names) + "\n");
            return printed == kExitOk ? Status::Ok() : Status::Fail("uscita non scritta");
        });
    if (printed != kExitOk)
        return printed;
    if (!applied.status)
        return Fail(kExitFailed, "Patch non applicata: " + applied.status.error +
                                     (applied.otherImage ? " (--force la applica comunque)" : ""));
    if (applied.unchecked)
        Warn("nulla nella patch controlla che sia per questa immagine (IPS, o xdelta senza somme "
             "Adler-32)");
    return Emit("Applicata: " + Printable_Field(options.name) + "\t" +
                std::to_string(applied.changed) + " byte cambiati\n");
}

} // namespace

int Cmd_Apply_Patch(const ParsedArgs& args) {
    if (args.positional.size() > 2)
        return Apply_Several_Patches(args);
    const std::string& patchPath = args.positional[1];
    {
        const OpenedSource opened = Open_Source(patchPath);
        const auto shown = opened.status ? Format_Of_Source(opened.source)
                                         : Result<const PatchFormatInfo*>(opened.status);
        const PatchFormatInfo* format = shown ? *shown : nullptr;
        if (format && format->format != PatchFormat::Ppf) {
            const auto save = Save_Options_Arg(args);
            if (!save)
                return kExitUsage;
            return Apply_Other_Format(args, patchPath, opened, *save);
        }
        if (opened.status && !format)
            return Fail(kExitFailed, "Patch non applicata: " + Quoted(patchPath) +
                                         ": Non è una patch PPF, xdelta, BPS o IPS: il file non "
                                         "comincia come nessuna di esse: nulla è stato scritto");
    }
    const OpenedPatch opened = Open_Patch(patchPath);
    if (!opened.status)
        return Fail(kExitFailed,
                    "Patch non applicata: " + opened.status.error + ": nulla è stato scritto");
    const PatchFile& patch = *opened.patch;
    const auto save = Save_Options_Arg(args);
    if (!save)
        return kExitUsage;
    if (args.has("--keep-sectors-valid") && args.has("--write-as-is"))
        return Fail(kExitUsage, "--keep-sectors-valid e --write-as-is si escludono");
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadWrite))
        return rc;

    std::string about;
    if (!patch.header().description.empty())
        about += "Descrizione: " + Printable_Field(patch.header().description) + "\n";
    if (patch.header().fileIdDiz && !patch.header().fileIdDiz->empty())
        about += "FILE_ID.DIZ:\n" + Printable_Text(*patch.header().fileIdDiz) + "\n";
    if (int rc = Emit(about))
        return rc;

    ApplyPatchOptions options;
    options.journal = save->journal;
    options.keep = save->keep;
    options.undo = args.has("--undo");
    options.force = args.has("--force");
    options.damagedSectors = args.has("--keep-sectors-valid") ? DamagedSectors::Recompute
                             : args.has("--write-as-is")      ? DamagedSectors::AsIs
                                                              : DamagedSectors::Refuse;
    options.name = File_Name(patchPath);
    const AppliedPatch applied = Apply_Patch(image, patch, options);
    if (!applied.status)
        return Fail(kExitFailed,
                    "Patch non applicata: " + applied.status.error +
                        (applied.otherImage ? " (--force la applica comunque)" : "") +
                        (applied.wouldDamage ? " (--keep-sectors-valid ne ricalcola i byte di "
                                               "controllo, --write-as-is la scrive così)"
                                             : ""));
    if (!applied.damaged.empty())
        Warn("settori validi prima e danneggiati ora (EDC/ECC): " + Sector_List(applied.damaged));
    std::string out = std::string(options.undo ? "Annullata: " : "Applicata: ") +
                      Printable_Field(options.name) + "\n";
    if (!applied.repaired.empty())
        out += "Settori ricalcolati: " + Sector_List(applied.repaired) + "\n";
    return Emit(out);
}

} // namespace vt::cli
