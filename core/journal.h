#pragma once

#include "image.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vt {

// One save as the journal remembers it.
struct JournalEntry {
    std::uint64_t id = 0;
    std::int64_t time = 0; // seconds since 1970, UTC
    std::string what;
    int list = 0;  // 2, 3, or 0 for none
    int team = -1; // -1 for none
    bool undone = false;
};

// Where the journal of the image at `imagePath` is, or would be made: beside the image as
// IMAGE.journal, or, when that folder cannot be written, in $XDG_STATE_HOME/velmora-tinto/
// (default ~/.local/state/velmora-tinto/) under a name derived from the image's canonical path.
// An existing journal in either place is found first.
std::string Journal_Path(const std::string& imagePath);

// What opening an image found in its journal.
struct JournalCheck {
    bool unfinished = false; // a save, undo or redo that did not end; resolving needs writing
    std::string warning;     // a sentence for the user, or "" when all is well
};

// Reads what an open needs (the header and the last records) without changing anything.
JournalCheck Check_Journal(const Image& image);

// Resolves an unfinished save, undo or redo of a writable image: the image goes back to the
// bytes it held before it, which the user never saw succeed. Gives the sentence to tell the user
// ("" when there was nothing to resolve); a torn record at the end is dropped silently.
Result<std::string> Resolve_Unfinished(Image& image);

// Every save the journal keeps, oldest first.
Result<std::vector<JournalEntry>> History(const Image& image);

// Takes back the latest `steps` saves that are not undone, newest first, or none: only when the
// image still holds what each of them wrote. Gives the entries taken back.
Result<std::vector<JournalEntry>> Undo(Image& image, int steps = 1);
// Writes again the `steps` saves undone last, oldest first, under the same rule.
Result<std::vector<JournalEntry>> Redo(Image& image, int steps = 1);
// What Undo or Redo would take back or write again, or why it would refuse; writes nothing, so
// that a command can tell whether it will run before it asks anything of the user.
Result<std::vector<JournalEntry>> Check_Undo(Image& image, int steps = 1);
Result<std::vector<JournalEntry>> Check_Redo(Image& image, int steps = 1);

// The bytes every position ever saved held before its first save, by 0-based file offset, in
// non-overlapping runs.
Result<std::map<std::uint64_t, Bytes>> Original_Bytes(const Image& image);

// Removes the journal of an image that is being replaced; a missing journal is fine.
Status Remove_Journal(const std::string& imagePath);

} // namespace vt
