#include "common.h"

#include "output.h"

#include "cue.h"
#include "fileio.h"
#include "image.h"
#include "journal.h"
#include "teams.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vt::cli {
namespace {

constexpr int kMaxIndexDigits = 4; // longer digit runs cannot be a team index

std::string_view List_Label(TeamList list) {
    return list == TeamList::List2D ? "2D" : "3D";
}

// Brings the journal's unfinished save back before anything is read or written; a read-only
// open is taken to writing just for that, when the image can be written.
int Settle_Open(Image& image, Access access) {
    const SettledJournal settled = Settle_Journal(image);
    if (!settled.unfinished) {
        if (!settled.warning.empty())
            Warn(settled.warning);
        return kExitOk;
    }
    if (access == Access::ReadOnly) { // nothing was written: the image is read-only here
        const std::string path = image.path();
        image.Close_Image();
        Image writer;
        if (writer.Open_Image(path, OpenMode::MustExist, Access::ReadWrite)) {
            if (int rc = Settle_Open(writer, Access::ReadWrite))
                return rc;
        } else {
            Warn(settled.warning);
        }
        writer.Close_Image();
        const Status reopened = image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
        return reopened ? kExitOk : Fail(kExitFailed, reopened.error);
    }
    if (!settled.resolved)
        return Fail(kExitFailed,
                    "Impossibile riportare l'immagine com'era: " + settled.resolved.error());
    if (!settled.resolved->empty())
        Fail(kExitOk, *settled.resolved);
    return kExitOk;
}

} // namespace

// A 0-based index or a list text (case-insensitive); -1 when it names no team of the list.
int Team_Arg(TeamList list, std::string_view text) {
    const int count = static_cast<int>(Team_Names(list).size());
    const bool digits = !text.empty() && text.size() <= kMaxIndexDigits &&
                        std::all_of(text.begin(), text.end(), [](char c) {
                            return std::isdigit(static_cast<unsigned char>(c));
                        });
    if (digits) {
        const int index = std::stoi(std::string(text));
        return index < count ? index : -1;
    }
    return Find_Team(list, text);
}

int Unknown_Team(TeamList list, std::string_view text) {
    const int last = static_cast<int>(Team_Names(list).size()) - 1;
    std::string told = "Squadra sconosciuta nella lista " + std::string(List_Label(list)) + ": \"" +
                       std::string(text) + "\" (indice da 0 a " + std::to_string(last) +
                       " o nome della lista)";
    const auto closest = Closest_Teams(list, text);
    for (std::size_t i = 0; i < closest.size(); ++i)
        told += (i == 0 ? "\nForse: " : ", ") + std::string(closest[i]);
    return Fail(kExitUsage, told);
}

// Kit from --kit; nullopt (after the message) for a missing required or a bad value.
std::optional<TeamKit> Team_Kit_Args(const ParsedArgs& args, std::size_t teamAt, bool kitRequired) {
    const int team = Team_Arg(TeamList::List2D, args.positional[teamAt]);
    if (team < 0) {
        Unknown_Team(TeamList::List2D, args.positional[teamAt]);
        return std::nullopt;
    }
    const auto kit = Kit_Arg(args, kitRequired);
    if (!kit)
        return std::nullopt;
    return TeamKit{team, *kit};
}

std::optional<int> Kit_Arg(const ParsedArgs& args, bool required) {
    if (!args.has("--kit")) {
        if (!required)
            return 1;
        Fail(kExitUsage, "Manca --kit 1|2");
        return std::nullopt;
    }
    const std::string kit = args.value("--kit");
    if (kit == "1")
        return 1;
    if (kit == "2")
        return 2;
    Fail(kExitUsage, "Divisa non valida: \"" + kit + "\" (1 o 2)");
    return std::nullopt;
}

void Warn(std::string_view text) {
    Fail(kExitOk, "Attenzione: " + std::string(text));
}

// Opens an existing image for the tool; gives kExitOk or the exit code after the message.
// Commands that only read take a shared lock, so they work on read-only files and media.
int Open_Checked(const std::string& path, Image& image, Access access,
                 std::optional<CueSheet>* sheet) {
    const Result<ImageTarget> target = Resolve_Image_Path(path);
    if (!target)
        return Fail(kExitFailed, target.error());
    if (sheet)
        *sheet = target->cue;
    const Status opened = image.Open_Image(target->path, OpenMode::MustExist, access);
    if (!opened) {
        // The fixed text first, so that scripts can match it; the system's reason after it.
        if (opened.kind == Failure::InUse)
            return Fail(kExitFailed, "Accesso negato, Immagine CD già aperta\n" + opened.error);
        return Fail(kExitFailed, opened.error);
    }
    if (int rc = Settle_Open(image, access))
        return rc;
    if (image.besideEditor())
        Warn(Quoted(target->path) + " è aperta nell'editor: letta com'è ora sul disco, senza le "
                                    "modifiche che l'editor non ha ancora salvato");
    if (target->cue)
        image.Bound_Writes(target->cue->data().offset,
                           target->cue->data().offset + target->cue->data().length);
    return kExitOk;
}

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
    const auto keep = Count_Arg(args, "--keep", std::to_string(options.keep), 999'999'999);
    if (!keep)
        return std::nullopt;
    options.keep = std::size_t(*keep);
    return options;
}

int Open_To_Save(const ParsedArgs& args, Image& image, SaveOptions& options) {
    const auto asked = Save_Options_Arg(args);
    if (!asked)
        return kExitUsage;
    options = *asked;
    return Open_Checked(args.positional[0], image, Access::ReadWrite);
}

// The system reads zeros past the end of a short file; say so, since such a file is rarely
// the image the user meant.
void Warn_If_Short(const Image& image, ImagePos lastPos) {
    const std::int64_t size = image.size();
    if (size >= 0 && size < lastPos) {
        Fail(kExitOk, "Attenzione: l'immagine " + image.path() + " ha solo " +
                          std::to_string(size) + " byte; i byte oltre la fine valgono zero");
    }
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
    return out;
}

std::string Sector_List(const std::vector<std::uint64_t>& sectors) {
    if (sectors.empty())
        return "none";
    std::vector<std::string> numbers;
    for (std::uint64_t s : sectors)
        numbers.push_back(std::to_string(s));
    return Join(numbers, " ");
}

} // namespace vt::cli
