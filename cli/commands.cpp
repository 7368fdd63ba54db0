/*
 * Runs the subcommands of a command-line tool that reads, edits, checks and repairs a CD image. A
 * command usually turns its arguments into a team, kit or save options first, so a typing slip
 * ends with kExitUsage before the image is touched. Open_Checked then resolves the path, locks the
 * image, settles an unfinished journal and bounds the writes; after it come the size check, the
 * read or save, and one Emit of text or JSON. Exit codes travel as plain ints where zero means go
 * on, while helpers that return nullopt have already printed their message, so callers add none.
 */
#include "commands.h"

#include "common.h"
#include "output.h"
#include "proof_output.h"

#include "classes.h"
#include "colour.h"
#include "cue.h"
#include "fileio.h"
#include "hextext.h"
#include "image.h"
#include "journal.h"
#include "journalplace.h"
#include "kitfile.h"
#include "palette.h"
#include "sample.h"
#include "sector.h"
#include "sectorrepair.h"
#include "teams.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

namespace vt::cli {
namespace {

// Four digits give at most 9999, so the std::stoi in Team_Arg cannot run out of int range and
// throw.
constexpr int kMaxIndexDigits = 4; // longer digit runs cannot be a team index

std::string_view List_Label(TeamList list) {
    return list == TeamList::List2D ? "2D" : "3D";
}

} // namespace

// A 0-based index or a list text (case-insensitive); -1 when it names no team of the list.
int Team_Arg(TeamList list, std::string_view text) {
    const int count = static_cast<int>(Team_Names(list).size());
    // Signs, spaces and longer runs are not taken as an index: "-1" or "00012" goes on to the name
    // search instead.
    const bool digits = !text.empty() && text.size() <= kMaxIndexDigits &&
                        std::all_of(text.begin(), text.end(), [](char c) {
                            // The cast matters for accented letters: isdigit on a negative char is
                            // undefined behaviour.
                            return std::isdigit(static_cast<unsigned char>(c));
                        });
    if (digits) {
        const int index = std::stoi(std::string(text));
        // A number past the end is refused here and not tried as a name, so "9999" gives -1 when
        // the list is shorter.
        return index < count ? index : -1;
    }
    // Callers test for a negative result, so Find_Team's answer for an unknown name has to stay
    // below zero.
    return Find_Team(list, text);
}

// Reports a text that Team_Arg refused, with the valid index range and the closest names. The
// usage exit code comes back so that a command can return it at once; Team_Kit_Args drops it
// because its own callers return that code.
int Unknown_Team(TeamList list, std::string_view text) {
    const int last = static_cast<int>(Team_Names(list).size()) - 1;
    std::string told = "Squadra sconosciuta nella lista " + std::string(List_Label(list)) + ": \"" +
                       std::string(text) + "\" (indice da 0 a " + std::to_string(last) +
                       " o nome della lista)";
    // With no close name the loop adds nothing and the message ends after the range. Otherwise the
    // first name opens the "Forse" line and commas join the rest.
    const auto closest = Closest_Teams(list, text);
    for (std::size_t i = 0; i < closest.size(); ++i)
        told += (i == 0 ? "\nForse: " : ", ") + std::string(closest[i]);
    return Fail(kExitUsage, told);
}

// Kit from --kit; nullopt (after the message) for a missing required or a bad value.
std::optional<TeamKit> Team_Kit_Args(const ParsedArgs& args, std::size_t teamAt, bool kitRequired) {
    // The team is checked before the kit, so when both are wrong only the team is reported.
    const int team = Team_Arg(TeamList::List2D, args.positional[teamAt]);
    if (team < 0) {
        Unknown_Team(TeamList::List2D, args.positional[teamAt]);
        return std::nullopt;
    }
    // Kit_Arg has already told the user why it failed, so nullopt is passed on without a second
    // message.
    const auto kit = Kit_Arg(args, kitRequired);
    if (!kit)
        return std::nullopt;
    return TeamKit{team, *kit};
}

// Reads --kit as 1 or 2. When the option is absent the result depends on `required`: an error for
// commands that save, kit 1 for one that only shows.
std::optional<int> Kit_Arg(const ParsedArgs& args, bool required) {
    if (!args.has("--kit")) {
        if (!required)
            return 1;
        Fail(kExitUsage, "Manca --kit 1|2");
        return std::nullopt;
    }
    const std::string kit = args.value("--kit");
    // The comparison is on the exact text, so "01" or "1 " is refused rather than read as a
    // number.
    if (kit == "1")
        return 1;
    if (kit == "2")
        return 2;
    Fail(kExitUsage, "Divisa non valida: \"" + kit + "\" (1 o 2)");
    return std::nullopt;
}

// Fail serves here only to print: with kExitOk and its result dropped, the command carries on
// after the warning.
void Warn(std::string_view text) {
    Fail(kExitOk, "Attenzione: " + std::string(text));
}

// Brings the journal's unfinished save back before anything is read or written; a read-only
// open is taken to writing just for that, when the image can be written.
int Settle_Journal(Image& image, Access access) {
    // With nothing unfinished the image is left alone, though the journal may still have a warning
    // worth showing. That does not stop the command.
    const JournalCheck check = Check_Journal(image);
    if (!check.unfinished) {
        if (!check.warning.empty())
            Warn(check.warning);
        return kExitOk;
    }
    // Kept as a copy because the path is needed twice after the image has been closed: for the
    // writer and for the reopening.
    const std::string path = image.path();
    if (access == Access::ReadOnly) {
        // The reader's own lock is given up first, since a second handle on the same file is about
        // to ask for write access.
        image.Close_Image();
        Image writer;
        if (writer.Open_Image(path, OpenMode::MustExist, Access::ReadWrite)) {
            // The recursion is one level deep: the call passes ReadWrite, so it skips this branch
            // and reaches Resolve_Unfinished. If that fails, the caller's image stays closed and
            // the error code ends the command.
            if (int rc = Settle_Journal(writer, Access::ReadWrite))
                return rc;
        } else {
            // An image that cannot be opened for writing is no reason to refuse a read: the user
            // is warned and the bytes are read as they stand.
            Warn(check.warning);
        }
        writer.Close_Image();
        // The caller goes on with the same Image object, so it must be open again on return. The
        // writer is closed before this, or its lock could stand in the way.
        const Status reopened = image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
        return reopened ? kExitOk : Fail(kExitFailed, reopened.error);
    }
    // Reached only with write access. An error means the old bytes could not be put back, and the
    // command must not go on to save over them.
    const Result<std::string> told = Resolve_Unfinished(image);
    if (!told)
        return Fail(kExitFailed, "Impossibile riportare l'immagine com'era: " + told.error());
    // An empty text means there is nothing to tell; otherwise the message is printed with kExitOk
    // and the command continues.
    if (!told->empty())
        Fail(kExitOk, *told);
    return kExitOk;
}

// Opens an existing image for the tool; gives kExitOk or the exit code after the message.
// Commands that only read take a shared lock, so they work on read-only files and media.
int Open_Checked(const std::string& path, Image& image, Access access,
                 std::optional<CueSheet>* sheet) {
    // The user may name a cue sheet instead of the image. From here on target->path is the file to
    // open, and target->cue is set only when a sheet is involved.
    const Result<ImageTarget> target = Resolve_Image_Path(path);
    if (!target)
        return Fail(kExitFailed, target.error());
    // Filled before the open, so `sheet` may hold a value even when this function returns an
    // error. Callers that do not need it leave the pointer null.
    if (sheet)
        *sheet = target->cue;
    const Status opened = image.Open_Image(target->path, OpenMode::MustExist, access);
    if (!opened) {
        // The fixed text first, so that scripts can match it; the system's reason after it.
        if (opened.kind == Failure::InUse)
            return Fail(kExitFailed, "Accesso negato, Immagine CD già aperta\n" + opened.error);
        return Fail(kExitFailed, opened.error);
    }
    // Must follow the open and come before the caller's first read, or the command could show or
    // build on half-saved bytes.
    if (int rc = Settle_Journal(image, access))
        return rc;
    if (image.beside_editor())
        Warn(Quoted(target->path) + " è aperta nell'editor: letta com'è ora sul disco, senza le "
                                    "modifiche che l'editor non ha ancora salvato");
    // With a sheet, writes are confined to its data range, given as the start and the first byte
    // past it: offset 1000 and length 500 give 1000 and 1500. This comes after Settle_Journal
    // because that may close and reopen the image.
    if (target->cue)
        image.Bound_Writes(target->cue->data().offset,
                           target->cue->data().offset + target->cue->data().length);
    return kExitOk;
}

// Reads an unsigned decimal number made of digits alone. The limit of 18 digits keeps the value
// below 10^18, well inside 64 bits, so std::stoull cannot throw. The digit test also refuses "-1",
// which std::stoull would accept and wrap to a huge number. Leading zeros count towards the 18.
std::optional<std::uint64_t> Parse_Count(const std::string& text) {
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return std::nullopt;
    return std::stoull(text);
}

// A count of 1 to `most` given to `option` (`fallback` when absent); nullopt after the message.
std::optional<std::uint64_t> Count_Arg(const ParsedArgs& args, const std::string& option,
                                       const std::string& fallback, std::uint64_t most) {
    // The fallback is text and passes through the same checks as a typed value, so it too must lie
    // between 1 and `most`.
    const std::string text = args.value(option, fallback);
    const auto count = Parse_Count(text);
    if (!count || *count == 0 || *count > most) {
        Fail(kExitUsage, "Valore non valido per " + option + ": \"" + text + "\" (un numero da 1)");
        return std::nullopt;
    }
    return count;
}

// --keep N and --no-journal of the commands that save; nullopt after the message.
std::optional<SaveOptions> Save_Options_Arg(const ParsedArgs& args) {
    SaveOptions options;
    options.journal = !args.has("--no-journal");
    // The default of SaveOptions is turned into text to serve as the fallback, so leaving out
    // --keep keeps that default without stating it a second time here.
    const auto keep = Count_Arg(args, "--keep", std::to_string(options.keep), 999'999'999);
    if (!keep)
        return std::nullopt;
    // The limit of 999,999,999 makes this conversion lossless even where size_t has 32 bits.
    options.keep = std::size_t(*keep);
    return options;
}

// The system reads zeros past the end of a short file; say so, since such a file is rarely
// the image the user meant.
void Warn_If_Short(const Image& image, ImagePos lastPos) {
    // Positions count from 1, so lastPos is also the size the file needs: 100 bytes hold position
    // 100, while 101 brings the warning. A negative size skips the check, and the read goes on.
    const std::int64_t size = image.size();
    if (size >= 0 && size < lastPos) {
        Fail(kExitOk, "Attenzione: l'immagine " + image.path() + " ha solo " +
                          std::to_string(size) + " byte; i byte oltre la fine valgono zero");
    }
}

// A write past the end would grow the file: that is never the game's image, so nothing is written.
int Check_Fits(const Image& image, ImagePos lastPos) {
    // The same comparison as in Warn_If_Short, but it refuses instead of warning. It has to run
    // before the save; a negative size lets the save go ahead.
    const std::int64_t size = image.size();
    if (size >= 0 && size < lastPos) {
        return Fail(kExitFailed, "L'immagine " + image.path() + " è troppo corta (" +
                                     std::to_string(size) + " byte) per la posizione " +
                                     std::to_string(lastPos) + ": nessun byte scritto");
    }
    return kExitOk;
}

// Position of the kit's last byte, itself included, hence the -1. That is the form Warn_If_Short
// expects.
ImagePos Kit_End(int team, int kit) {
    return Kit_Pos(team, kit) + kKitBytes - 1;
}

// Splits a kit's text into its colour captions and drops the empty ones. The result can therefore
// be shorter than the kit has slots, and an index in it need not be a slot number.
std::vector<std::string> Kit_Slots(std::string_view kitText) {
    std::vector<std::string> slots;
    for (const std::string_view caption : Kit_Captions(kitText))
        if (!caption.empty())
            slots.emplace_back(caption);
    return slots;
}

// Puts the separator between items only, so one item comes out bare and an empty list gives an
// empty string.
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
    return out;
}

// An empty list gives the word "none", so the text report has a value after its label;
// Json_Numbers gives "[]" for the same case.
std::string Sector_List(const std::vector<std::uint64_t>& sectors) {
    if (sectors.empty())
        return "none";
    std::vector<std::string> numbers;
    for (std::uint64_t s : sectors)
        numbers.push_back(std::to_string(s));
    return Join(numbers, " ");
}

std::string Json_Numbers(const std::vector<std::uint64_t>& numbers) {
    std::string out = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(numbers[i]);
    }
    return out + "]";
}

// Names of all colour classes in table order, for the message that rejects an unknown one.
std::string Class_List() {
    std::vector<std::string> names;
    for (const ColourClass& c : Colour_Classes())
        names.emplace_back(c.name);
    return Join(names, ", ");
}

// Lists the classes that share a clash group, so the refusal in Cmd_Set_Classes can show which
// colours rule each other out.
std::string Group_Members(ClashGroup group) {
    std::vector<std::string> names;
    for (const ColourClass& c : Colour_Classes())
        if (c.group == group)
            names.emplace_back(c.name);
    return Join(names, ", ");
}

// Smallest sample that holds every position the editor uses (the last palette block's end).
std::uint64_t Min_Sample_Sectors() {
    // Block start plus step minus 1 is the last byte of the last team's block, counted from 1.
    const ImagePos lastPos = Palette_Block_Pos(kTeams2D - 1) + kPaletteStep - 1;
    // Rounds up to whole sectors. Taking 1 off first makes an exact fit come out right: lastPos
    // equal to kSectorSize gives 1 sector, and one byte more gives 2.
    return static_cast<std::uint64_t>(lastPos - 1) / kSectorSize + 1;
}

// Saves a kit as the window's save does, refusing to grow a file too short for it.
int Save_Palette(const ParsedArgs& args, int team, int kit, const std::string& slotText,
                 const std::string& what) {
    // Read before the image is opened, so a bad --keep costs neither a lock nor a journal repair.
    const auto options = Save_Options_Arg(args);
    if (!options)
        return kExitUsage;
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadWrite))
        return rc;
    // The size check covers the bytes this text really writes, not the whole kit, so a shorter
    // list of colours needs less of the file.
    const auto byteCount = static_cast<ImagePos>(Slot_Text_Bytes(slotText).size());
    if (int rc = Check_Fits(image, Kit_Pos(team, kit) + byteCount - 1))
        return rc;
    // `what` is handed on with the save as its description; Cmd_Import uses it to name the file
    // and the team.
    const Status saved = Save_Kit_Palette(image, team, kit, slotText, *options, what);
    if (!saved)
        return Fail(kExitFailed, "Salvataggio non riuscito: " + saved.error);
    return kExitOk;
}

int Cmd_Teams(const ParsedArgs& args) {
    // Lower-cased for the comparison only, so "2D" is accepted too; the error message quotes the
    // option as it was typed.
    const std::string listArg = Ascii_Case(args.value("--list", "2d"), Case::Lower);
    if (listArg != "2d" && listArg != "3d")
        return Fail(kExitUsage, "Lista non valida: \"" + args.value("--list") + "\" (2d o 3d)");
    const TeamList list = listArg == "2d" ? TeamList::List2D : TeamList::List3D;

    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    // Reading past the end is not an error here: the user is warned and the table is still printed
    // in full.
    Warn_If_Short(image, Names_End(list));

    const bool json = args.has("--json");
    const auto names = Team_Names(list);
    std::string out = json ? "[" : "";
    for (int id = 0; id < static_cast<int>(names.size()); ++id) {
        // The name read from the image stands beside the fixed name of the list, so a renamed team
        // can still be recognised by its index.
        const std::string stored = Show_Team_Name(image, id, list);
        if (json) {
            // The separator goes before each object, with the comma left out at index 0, so no
            // comma trails before the closing bracket.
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
    // The kit is optional here, since showing the wrong one does no harm; without --kit it is kit
    // 1.
    const auto picked = Team_Kit_Args(args, 1, false);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;

    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    Warn_If_Short(image, Kit_End(team, kit));
    // One read brings the texts of both kits; the choice between them comes afterwards.
    const PaletteBlock block = Read_Palette_Block(image, team);
    if (!block.status)
        return Fail(kExitFailed, "Lettura della tavolozza non riuscita: " + block.status.error);

    const std::vector<std::string> slots = Kit_Slots(kit == 1 ? block.kit1Text : block.kit2Text);
    if (!args.has("--json"))
        return Emit(Join(slots, " ") + "\n");
    // The captions are quoted one by one first, so that Join only has to place commas inside the
    // JSON array.
    std::vector<std::string> quoted;
    for (const std::string& s : slots)
        quoted.push_back(Json_String(s));
    return Emit("{\"index\":" + std::to_string(team) +
                ",\"team\":" + Json_String(Team_Names(TeamList::List2D)[team]) +
                ",\"kit\":" + std::to_string(kit) + ",\"colours\":[" + Join(quoted, ",") + "]}\n");
}

int Cmd_Set_Palette(const ParsedArgs& args) {
    // Unlike Cmd_Palette, --kit is required: a save must not fall on kit 1 just because the option
    // was forgotten.
    const auto picked = Team_Kit_Args(args, 1, true);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;
    // The window only ever saves four-digit captions; anything else here is a typing slip that
    // would shift every later colour.
    std::string slotText;
    // Positions 0 and 1 are the image and the team; the colours follow from 2 on.
    for (std::size_t i = 2; i < args.positional.size(); ++i) {
        const std::string& colour = args.positional[i];
        if (!Is_Colour_Text(colour))
            return Fail(kExitUsage, "Colore non valido: \"" + colour +
                                        "\" (quattro cifre esadecimali, per es. FF7F)");
        // The colours are run together without separators, so "FF7F" and "0000" become "FF7F0000".
        // Slots are told apart by their four digits alone, which is why each one is checked first.
        slotText += colour;
    }

    return Save_Palette(args, team, kit, slotText);
}

int Cmd_Export(const ParsedArgs& args) {
    // Handled before the count below, because --all takes the image without a team.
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
    // The file holds both kits, so the end of kit 2 is the last position needed.
    Warn_If_Short(image, Kit_End(team, 2));
    // The file takes the team name stored in the image, not the one in the list. Such a name may
    // not make a usable file name, so this step can fail.
    const Result<std::string> fileName =
        Kit_File_Name(Show_Team_Name(image, team, TeamList::List2D));
    if (!fileName)
        return Fail(kExitFailed, "Esportazione non riuscita: " + fileName.error());
    const PaletteBlock block = Read_Palette_Block(image, team);
    if (!block.status)
        return Fail(kExitFailed, "Lettura della tavolozza non riuscita: " + block.status.error);

    // Without --dir the bare name is used, which puts the file in the current folder.
    const std::string path =
        dir.empty() ? *fileName : (std::filesystem::path(dir) / *fileName).string();
    const Status written = Write_Kit_File(path, block.kitsText(), Image_Files(image.path()));
    if (!written)
        return Fail(kExitFailed, written.error);
    // The path goes to the output only after the write succeeded, so a script can take it as the
    // file that now exists.
    return Emit(path + "\n");
}

// Brings one kit from a kit file into the image. The file is read and its colours are checked
// before Save_Palette opens the image, so a bad file leaves the image untouched.
int Cmd_Import(const ParsedArgs& args) {
    const std::string& kitPath = args.positional[1];
    const auto picked = Team_Kit_Args(args, 2, true);
    if (!picked)
        return kExitUsage;
    const int team = picked->team;
    const int kit = picked->kit;

    // There are three outcomes: an error, a success without any line, and a success with the line.
    const Result<std::optional<std::string>> read = Read_Kit_File(kitPath);
    if (!read)
        return Fail(kExitFailed, read.error());
    // No line read: the import text is still the empty start value.
    const KitTexts texts = Split_Kit_Line(read->value_or(""));
    // The line carries both kits, and --kit picks which of them to take; that number also says
    // where it goes, so kit 2 of the file lands in kit 2 of the team.
    const auto slots = Kit_File_Colours(kit == 1 ? texts.kit1 : texts.kit2);
    if (!slots)
        return Fail(kExitFailed, "File non corretto");
    std::string slotText;
    for (const std::string& s : *slots)
        slotText += s;

    // Only the last part of the path goes into the description, so the folder is not recorded with
    // the save.
    const std::string kitName = std::filesystem::path(kitPath).filename().string();
    return Save_Palette(args, team, kit, slotText,
                        "Importa " + kitName + " in " +
                            std::string(Team_Names(TeamList::List2D)[std::size_t(team)]));
}

// Shows a team's home and away colour class. Teams are looked up in the 3D list here, while the
// palette commands use the 2D one, so the same index may mean another team.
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

    // A stored code may match no known class. The raw code is printed in any case, with "-" for
    // the name in text and null in JSON.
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

int Cmd_Set_Classes(const ParsedArgs& args) {
    const int team = Team_Arg(TeamList::List3D, args.positional[1]);
    if (team < 0)
        return Unknown_Team(TeamList::List3D, args.positional[1]);
    // Both lookups run first, then the loop reports the first failure, HOME before AWAY. Past the
    // loop both indices are valid for the class table, which the code below relies on.
    const int home = Find_Class(args.positional[2]);
    const int away = Find_Class(args.positional[3]);
    for (const auto& [index, text] :
         {std::pair{home, args.positional[2]}, std::pair{away, args.positional[3]}}) {
        if (index < 0)
            return Fail(kExitUsage, "Colore sconosciuto: \"" + text + "\" (" + Class_List() + ")");
    }
    const auto& classes = Colour_Classes();
    // Two classes of one clash group cannot be saved together. Since both share the group, taking
    // it from `home` is enough for the message.
    if (Classes_Clash(home, away)) {
        const ClashGroup group = classes[home].group;
        return Fail(kExitUsage, "HOME " + std::string(classes[home].name) + " e AWAY " +
                                    std::string(classes[away].name) +
                                    " sono nello stesso gruppo \"" +
                                    std::string(Clash_Group_Name(group)) + "\" (" +
                                    Group_Members(group) + "): scegli colori di gruppi diversi");
    }

    const auto options = Save_Options_Arg(args);
    if (!options)
        return kExitUsage;
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadWrite))
        return rc;
    // Both entries are written, so the file has to reach the end of whichever lies further on.
    if (int rc = Check_Fits(image, std::max(Home_Class_Pos(team), Away_Class_Pos(team)) +
                                       kClassEntryBytes - 1))
        return rc;
    const Status saved =
        Save_Classes(image, team, classes[home].code, classes[away].code, *options);
    if (!saved)
        return Fail(kExitFailed, "Salvataggio non riuscito: " + saved.error);
    return kExitOk;
}

int Cmd_Sample(const ParsedArgs& args) {
    const std::string& path = args.positional[0];
    if (Is_Cue_Path(path)) // a sheet is never written, and would name another file
        return Fail(kExitUsage, "L'immagine di esempio non può essere un foglio CUE: " + path);
    std::uint64_t sectors = kSampleSectors;
    if (args.has("--sectors")) {
        // A given number must hold all the positions the editor uses and not pass the maximum;
        // both limits are allowed values.
        const auto n = Parse_Count(args.value("--sectors"));
        if (!n || *n < Min_Sample_Sectors() || *n > kMaxSampleSectors)
            return Fail(kExitUsage, "Numero di settori non valido: \"" + args.value("--sectors") +
                                        "\" (da " + std::to_string(Min_Sample_Sectors()) + " a " +
                                        std::to_string(kMaxSampleSectors) + ")");
        sectors = *n;
    }
    const bool force = args.has("--force");
    std::error_code ec;
    // The link itself is looked at, not its target, so even a link that points nowhere counts as
    // existing and needs --force. A lookup that fails counts as not existing.
    const bool exists =
        std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found &&
        !ec;
    if (!force && exists)
        return Fail(kExitFailed,
                    "Il file " + path + " esiste già: nulla scritto (--force per sostituirlo)");
    // An editor still writing into the old file would lose every later save without knowing.
    Image old;
    // `old` is declared outside this block so that its lock lasts until the function returns, over
    // both the creation and the removal of the journal. Things that are not regular files are not
    // opened.
    if (exists && std::filesystem::is_regular_file(path, ec)) {
        const Status opened = old.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
        // InUse is let through here so that it shares the message below with a failed exclusive
        // lock.
        if (!opened && opened.kind != Failure::InUse)
            return Fail(kExitFailed, opened.error);
        // The open gives only a shared lock, which other readers may hold too; the exclusive one
        // shows that nobody else has the file.
        if (!opened || !old.Lock_Exclusive())
            return Fail(kExitFailed, "Accesso negato, Immagine CD già aperta\n\"" + path +
                                         "\" è in uso da un altro programma");
    }
    // The new image comes before the removal of the journal, so if making it fails the old journal
    // is still there.
    const Status made = Make_Sample_Image(path, sectors, force);
    if (!made)
        return Fail(kExitFailed,
                    "Impossibile creare l'immagine di esempio " + path + ": " + made.error);
    // The journal of the image that was there speaks of bytes that are gone.
    if (const Status removed = Remove_Journal(path); !removed)
        return Fail(kExitFailed, removed.error);
    return kExitOk;
}

// Checks the sectors of an image and, when asked, computes its hashes at the same time in a second
// thread. The exit code follows the damaged sectors alone: the hash results are printed but do not
// change it.
int Cmd_Verify(const ParsedArgs& args) {
    Proof_Request asked;
    if (int rc = Proof_Args(args, asked))
        return rc;
    Image image;
    std::optional<CueSheet> sheet;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly, &sheet))
        return rc;
    // The hashes take a pass of reads of their own beside the sector check.
    CancelFlag stopProof{false};
    // Optional so that the line can be ended early, before the report is printed, instead of at
    // the end of the function.
    std::optional<Progress_Line> progress;
    progress.emplace("verifica");
    // The line shows the pass that is furthest behind.
    std::atomic<std::uint64_t> checked{0}, hashed{asked.wanted ? 0u : UINT64_MAX};
    // Called from both threads, each with its own counter, which is why the counters are atomic.
    // With 500 checked and 300 hashed the line shows 300.
    const auto show = [&](std::atomic<std::uint64_t>& mine, std::uint64_t done,
                          std::uint64_t total) {
        mine = done;
        progress->Update(std::min(checked.load(), hashed.load()), total);
    };
    // Works on locals of this function by reference, so the thread running it must end before they
    // go. A null pointer stands for no sheet or no dat.
    const auto prove = [&] {
        return Prove_Image(
            image, sheet ? &*sheet : nullptr, asked.original, asked.dat ? &*asked.dat : nullptr,
            &stopProof,
            [&](std::uint64_t done, std::uint64_t total) { show(hashed, done, total); });
    };
    // Declared after all that `prove` uses and before stopOnReturn. Locals are destroyed in
    // reverse order, so an early return first sets the stop flag, then waits in this future's
    // destructor, and only then drops what the thread was using.
    std::future<Result<ImageProof>> proving;
    if (asked.wanted)
        proving = std::async(std::launch::async, prove);
    // Sets the flag on every way out of the function. Without it, a return after a failed check
    // would wait for the hashes to run to their end.
    struct Stop_Proof {
        CancelFlag& stop;
        ~Stop_Proof() { stop = true; }
    } stopOnReturn{stopProof};
    const VerifyReport report =
        Verify_Image(image, asked.wanted ? kCheckThreadsBesideHashes : 0,
                     [&](std::uint64_t done, std::uint64_t total) { show(checked, done, total); });
    if (!report.status)
        return Fail(kExitFailed, "Verifica non riuscita: " + report.status.error);
    std::optional<ImageProof> proof;
    // The future is valid only if the thread was started. get() waits for the hashes when the
    // sector check finishes first, and by then the flag is still unset.
    if (proving.valid()) {
        Result<ImageProof> proved = proving.get();
        if (!proved)
            return Fail(kExitFailed, "Calcolo degli hash non riuscito: " + proved.error());
        proof = std::move(proved).value();
    }
    // The size can be negative when it is not known; the cast alone would turn that into an
    // enormous number.
    progress->Finish(static_cast<std::uint64_t>(std::max<std::int64_t>(image.size(), 0)));
    progress.reset(); // its line ends before the report
    const bool withDat = asked.dat.has_value();

    std::string out;
    // The proof supplies its own leading part of the object, so it is placed before the closing
    // brace and leaves nothing behind when absent.
    if (args.has("--json")) {
        out = "{\"sectors\":" + std::to_string(report.sectors) +
              ",\"mode1\":" + std::to_string(report.mode1) +
              ",\"mode2_form1\":" + std::to_string(report.form1) +
              ",\"mode2_form2\":" + std::to_string(report.form2) +
              ",\"no_sync\":" + std::to_string(report.noSync) +
              ",\"no_edc\":" + std::to_string(report.noEdc) +
              ",\"trailing_bytes\":" + std::to_string(report.trailingBytes) +
              ",\"damaged\":" + Json_Numbers(report.damaged) +
              (proof ? Proof_Json(*proof, withDat) : std::string()) + "}\n";
    } else {
        out = "mode1: " + std::to_string(report.mode1) + "\n" +
              "mode2-form1: " + std::to_string(report.form1) + "\n" +
              "mode2-form2: " + std::to_string(report.form2) + "\n" +
              "no-sync: " + std::to_string(report.noSync) + "\n" +
              "no-edc: " + std::to_string(report.noEdc) + "\n" +
              "damaged: " + Sector_List(report.damaged) + "\n";
        if (proof)
            out += Proof_Text(*proof, withDat);
        // Text output has no line for these bytes, so they are told as a warning; JSON carries
        // them in trailing_bytes.
        if (report.trailingBytes)
            Fail(kExitOk, "Attenzione: " + std::to_string(report.trailingBytes) +
                              " byte dopo l'ultimo settore intero non sono stati controllati");
    }
    if (int rc = Emit(out))
        return rc;
    // Damage found is a failure for scripts even though the check itself went well and its report
    // was printed.
    return report.damaged.empty() ? kExitOk : kExitFailed;
}

namespace {

// "12,345,1000": sector numbers from 0; nullopt for anything else.
std::optional<std::vector<std::uint64_t>> Sector_List_Arg(const std::string& text) {
    std::vector<std::uint64_t> out;
    std::size_t at = 0;
    // The `<=` lets the loop see an empty item after a last comma. "12,345" gives 12, then 345,
    // and stops with `at` at 7. For "12," `at` becomes 3, equal to the size, the item is empty and
    // the list is refused; so is an empty text.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, comma - at);
        std::uint64_t value = 0;
        // from_chars takes no spaces or plus sign and reports a number too large for 64 bits. The
        // test on `end` refuses leftovers such as "12x". Order and duplicates are kept as typed.
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size())
            return std::nullopt;
        out.push_back(value);
        at = comma + 1;
    }
    return out;
}

} // namespace

int Cmd_Repair(const ParsedArgs& args) {
    // A dry run needs no write access, so it opens the image as the reading commands do.
    const bool dryRun = args.has("--dry-run");
    const auto options = Save_Options_Arg(args);
    if (!options)
        return kExitUsage;
    std::vector<std::uint64_t> chosen;
    // The list is parsed before the image is opened, so a typing slip ends the command without a
    // lock being taken.
    if (args.has("--sectors")) {
        const auto list = Sector_List_Arg(args.value("--sectors"));
        if (!list)
            return Fail(kExitUsage, "Elenco di settori non valido: \"" + args.value("--sectors") +
                                        "\" (numeri da 0, separati da virgole)");
        chosen = *list;
    }
    Image image;
    if (int rc =
            Open_Checked(args.positional[0], image, dryRun ? Access::ReadOnly : Access::ReadWrite))
        return rc;
    // Without --sectors the whole image is checked and all damaged sectors are chosen. A given
    // list skips both the check and the warning, as the user has already picked.
    if (!args.has("--sectors")) {
        Progress_Line progress("controllo");
        const VerifyReport verified =
            Verify_Image(image, 0, [&](std::uint64_t done, std::uint64_t total) {
                progress.Update(done, total);
            });
        if (!verified.status)
            return Fail(kExitFailed, "Riparazione non riuscita: " + verified.status.error);
        progress.Finish(static_cast<std::uint64_t>(std::max<std::int64_t>(image.size(), 0)));
        chosen = verified.damaged;
        // The list and the warning come before anything is written.
        constexpr std::size_t kWarnedSectors = 20; // the warning names the first ones
        // The minimum keeps the range inside the vector when there are fewer than 20. With 27
        // damaged sectors the first 20 are named and `more` reads " e altri 7".
        const std::vector<std::uint64_t> first(
            chosen.begin(),
            chosen.begin() + std::ptrdiff_t(std::min(chosen.size(), kWarnedSectors)));
        const std::string more = chosen.size() > first.size()
                                     ? " e altri " + std::to_string(chosen.size() - first.size())
                                     : "";
        if (!chosen.empty())
            Warn("settori danneggiati: " + Sector_List(first) + more +
                 ". Alcuni dischi hanno settori non validi di proposito (protezione dalla "
                 "copia): riparali solo se non lo sono, o scegli quali con --sectors ELENCO");
    }
    // The same call serves both modes; dryRun decides whether anything is written.
    const RepairReport report = Repair_Sectors(image, chosen, dryRun, *options);
    if (!report.status)
        return Fail(kExitFailed, "Riparazione non riuscita: " + report.status.error);
    // The list printed is what the repair reports, which need not equal the sectors chosen.
    return Emit(std::string(dryRun ? "would repair: " : "repaired: ") +
                Sector_List(report.repaired) + "\n");
}

} // namespace vt::cli

namespace vt::cli {
namespace {

// Formats seconds since the epoch in the local time zone: a plain form for the text table, or ISO
// 8601 with its offset for JSON.
std::string Local_Time(std::int64_t seconds, bool iso) {
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    // The longer form takes 24 characters and the closing zero, so 40 is enough for years of four
    // digits.
    char text[40];
    std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S%z" : "%Y-%m-%d %H:%M:%S", &local);
    std::string out = text;
    // strftime writes the offset without a colon, so one goes in before the last two digits: +0100
    // becomes +01:00.
    if (iso && out.size() > 2) // ISO 8601 writes the offset as +hh:mm
        out.insert(out.size() - 2, ":");
    return out;
}

// The limit of 999,999 lets the count fit an int. Without --steps it is 1.
std::optional<int> Steps_Arg(const ParsedArgs& args) {
    const auto steps = Count_Arg(args, "--steps", "1", 999'999);
    return steps ? std::optional<int>(int(*steps)) : std::nullopt;
}

// Shared body of undo and redo, which differ only in the journal call and the word printed. Both
// change the image, so it is opened for writing and any unfinished save is settled first.
int Step_Saves(const ParsedArgs& args, bool redo) {
    const auto steps = Steps_Arg(args);
    if (!steps)
        return kExitUsage;
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadWrite))
        return rc;
    const auto done = redo ? Redo(image, *steps) : Undo(image, *steps);
    if (!done)
        return Fail(kExitFailed, done.error());
    std::string out;
    // One line for each entry the journal call gives back, so the output shows what was really
    // stepped over, not the number asked for.
    for (const JournalEntry& entry : *done)
        out += std::string(redo ? "Ripristinato: " : "Annullato: ") + Printable_Field(entry.what) +
               "\n";
    return Emit(out);
}

} // namespace

// Renames the journal of an image that is held exclusively, so no save is halfway through it.
int Set_Journal_Aside(const std::string& path) {
    // Opened directly because Open_Checked would first settle the journal that is to be moved
    // away. The image stays open until the return, so its lock covers the renaming.
    Image image;
    Status opened = image.Open_Image(path, OpenMode::MustExist, Access::ReadWrite);
    // InUse is not tried again: another program holds the image and might be saving, and then the
    // journal must stay where it is.
    if (!opened && opened.kind != Failure::InUse) // renaming needs the folder, not the image
        opened = image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
    if (!opened) {
        if (opened.kind == Failure::InUse)
            return Fail(kExitFailed, "Accesso negato, Immagine CD già aperta\n" + opened.error);
        return Fail(kExitFailed, opened.error);
    }
    const std::string journal = Journal_Path(image.path());
    struct stat info {};
    // lstat looks at the entry itself, so a journal that is a link pointing nowhere is still found
    // and can be moved. An empty path means there is no journal place for this image.
    if (journal.empty() || ::lstat(journal.c_str(), &info) != 0)
        return Fail(kExitFailed, "Nessun registro dei salvataggi da mettere da parte per " +
                                     Printable_Field(image.path()));
    const auto aside = journal::Set_Aside(journal);
    if (!aside)
        return Fail(kExitFailed, aside.error());
    return Emit("Registro dei salvataggi " + Printable_Field(journal) + " messo da parte come " +
                Printable_Field(*aside) + "; il prossimo salvataggio ne inizia uno nuovo\n");
}

int Cmd_History(const ParsedArgs& args) {
    // Comes before the open below, which would settle the journal or stop at one that cannot be
    // resolved.
    if (args.has("--set-aside"))
        return Set_Journal_Aside(args.positional[0]);
    Image image;
    if (int rc = Open_Checked(args.positional[0], image, Access::ReadOnly))
        return rc;
    const auto history = History(image);
    if (!history) // told once: the open warned with the same sentence
        return Check_Journal(image).warning == history.error() ? kExitFailed
                                                               : Fail(kExitFailed, history.error());
    std::string out;
    if (!args.has("--json")) {
        // The last column is blank for a save still in force, but its tab stays, so each line has
        // four fields.
        for (const JournalEntry& e : *history)
            out += std::to_string(e.id) + "\t" + Local_Time(e.time, false) + "\t" +
                   Printable_Field(e.what) + "\t" + (e.undone ? "undone" : "") + "\n";
        return Emit(out);
    }
    out = "{\"journal\":" + Json_String(Journal_Path(image.path())) + ",\"entries\":[";
    for (std::size_t i = 0; i < history->size(); ++i) {
        const JournalEntry& e = (*history)[i];
        // Values the journal does not know become null: a list other than 2 or 3, and a negative
        // team. The description is escaped by Json_String here, while the text table uses
        // Printable_Field.
        out += std::string(i ? ",\n " : "\n ") + "{\"id\":" + std::to_string(e.id) +
               ",\"time\":" + Json_String(Local_Time(e.time, true)) +
               ",\"what\":" + Json_String(e.what) + ",\"list\":" +
               (e.list == 2   ? "\"2d\""
                : e.list == 3 ? "\"3d\""
                              : "null") +
               ",\"team\":" + (e.team >= 0 ? std::to_string(e.team) : "null") +
               ",\"undone\":" + (e.undone ? "true" : "false") + "}";
    }
    // With no entries the array closes at once as "[]"; otherwise the bracket goes on a line of
    // its own.
    return Emit(out + (history->empty() ? "]}\n" : "\n]}\n"));
}

int Cmd_Undo(const ParsedArgs& args) {
    return Step_Saves(args, false);
}

int Cmd_Redo(const ParsedArgs& args) {
    return Step_Saves(args, true);
}

} // namespace vt::cli
