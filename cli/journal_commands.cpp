/*
 * Carries out the history, undo and redo commands. Listing and stepping open the image through
 * Open_Checked, which first settles an unfinished save, then ask the journal for its entries and
 * pass the finished text to Emit. Setting the journal aside goes round that open, because a
 * journal that cannot be settled would make it fail. Undo and redo share one routine and differ
 * only in the call and the label.
 */
#include "commands.h"

#include "common.h"
#include "output.h"

#include "hextext.h"
#include "image.h"
#include "journal.h"
#include "journalplace.h"

#include <ctime>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vt::cli {
namespace {

// Uses the process's time zone. strftime gives the offset as +0100, and the colon goes in two
// characters from the end: +01:00. The size test keeps size - 2 from wrapping round.
std::string Local_Time(std::int64_t seconds, bool iso) {
    const std::time_t t = std::time_t(seconds);
    std::tm local{};
    ::localtime_r(&t, &local);
    char text[40];
    std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S%z" : "%Y-%m-%d %H:%M:%S", &local);
    std::string out = text;
    if (iso && out.size() > 2) // ISO 8601 writes the offset as +hh:mm
        out.insert(out.size() - 2, ":");
    return out;
}

// The cap of 999999 keeps the cast to int exact; Count_Arg refuses 0, and an absent option means
// one step.
std::optional<int> Steps_Arg(const ParsedArgs& args) {
    const auto steps = Count_Arg(args, "--steps", "1", 999'999);
    return steps ? std::optional<int>(int(*steps)) : std::nullopt;
}

int Step_Saves(const ParsedArgs& args, bool redo) {
    // Read before the open, which may already write to settle the journal, so a bad --steps leaves
    // the image untouched.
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
    for (const JournalEntry& entry : *done)
        out += std::string(redo ? "Ripristinato: " : "Annullato: ") + Printable_Field(entry.what) +
               "\n";
    return Emit(out);
}

// Renames the journal of an image that is held exclusively, so no save is halfway through it.
int Set_Journal_Aside(const std::string& path) {
    Image image;
    Status opened = image.Open_Image(path, OpenMode::MustExist, Access::ReadWrite);
    if (!opened && opened.kind != Failure::InUse) // renaming needs the folder, not the image
        opened = image.Open_Image(path, OpenMode::MustExist, Access::ReadOnly);
    if (!opened) {
        if (opened.kind == Failure::InUse)
            return Fail(kExitFailed, "Accesso negato, Immagine CD già aperta\n" + opened.error);
        return Fail(kExitFailed, opened.error);
    }
    const std::string journal = Journal_Path(image.path());
    // lstat rather than stat, so a journal that is a symbolic link counts as present even when its
    // target is gone.
    struct stat info {};
    if (journal.empty() || ::lstat(journal.c_str(), &info) != 0)
        return Fail(kExitFailed, "Nessun registro dei salvataggi da mettere da parte per " +
                                     Printable_Field(image.path()));
    const auto aside = journal::Set_Aside(journal);
    if (!aside)
        return Fail(kExitFailed, aside.error());
    return Emit("Registro dei salvataggi " + Printable_Field(journal) + " messo da parte come " +
                Printable_Field(*aside) + "; il prossimo salvataggio ne inizia uno nuovo\n");
}

} // namespace

int Cmd_History(const ParsedArgs& args) {
    // Taken before the image is opened for listing; --json has no effect beside it.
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
        // The last column stays, empty, for a save that still stands, so the number of columns
        // does not vary.
        for (const JournalEntry& e : *history)
            out += std::to_string(e.id) + "\t" + Local_Time(e.time, false) + "\t" +
                   Printable_Field(e.what) + "\t" + (e.undone ? "undone" : "") + "\n";
        return Emit(out);
    }
    out = "{\"journal\":" + Json_String(Journal_Path(image.path())) + ",\"entries\":[";
    for (std::size_t i = 0; i < history->size(); ++i) {
        const JournalEntry& e = (*history)[i];
        // A list other than 2 or 3, or a negative team, is written as null.
        out += std::string(i ? ",\n " : "\n ") + "{\"id\":" + std::to_string(e.id) +
               ",\"time\":" + Json_String(Local_Time(e.time, true)) +
               ",\"what\":" + Json_String(e.what) + ",\"list\":" +
               (e.list == 2   ? "\"2d\""
                : e.list == 3 ? "\"3d\""
                              : "null") +
               ",\"team\":" + (e.team >= 0 ? std::to_string(e.team) : "null") +
               ",\"undone\":" + (e.undone ? "true" : "false") + "}";
    }
    // With no entries the array closes as []; otherwise the bracket goes on a line of its own.
    return Emit(out + (history->empty() ? "]}\n" : "\n]}\n"));
}

int Cmd_Undo(const ParsedArgs& args) {
    return Step_Saves(args, false);
}

int Cmd_Redo(const ParsedArgs& args) {
    return Step_Saves(args, true);
}

} // namespace vt::cli
