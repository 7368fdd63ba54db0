#pragma once

#include "image.h"
#include "status.h"
#include "transaction.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vt {

namespace journal {
class File;
}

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

// What settling the journal before a command found and did.
struct SettledJournal {
    bool unfinished = false; // a save, undo or redo had not ended when the command began
    // Without one: a sentence to warn of ("" when all is well). With one: why the image stays
    // as it is, for a front end that cannot take it back.
    std::string warning;
    // With one: the sentence of taking it back ("" for nothing to tell), or why that failed (a
    // read-only image among them; nothing is then written).
    Result<std::string> resolved = std::string();
    bool kept = false; // taken back it was not: the sentence gives the way out
};

// What every command does first: checks the journal and takes back a save left unfinished.
SettledJournal Settle_Journal(Image& image);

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

// The image as it was before the journal's first save of each position: where those bytes lie,
// in sorted, disjoint stretches, read from the journal (kept open) only when asked. Its cost is
// the number of stretches, whatever their bytes. Copies share the journal.
class OriginalImage {
  public:
    struct Stretch {
        std::uint64_t offset = 0; // 0-based, in the image
        std::uint64_t length = 0; // bytes
        std::uint64_t at = 0;     // where its bytes lie in the journal
    };
    const std::vector<Stretch>& stretches() const { return stretches_; }
    bool empty() const { return stretches_.empty(); }
    // Puts the original bytes of [offset, offset + count) over `into`, which holds what the
    // image holds there now; fails only when the journal cannot be read.
    Status Overlay(std::uint64_t offset, std::uint8_t* into, std::size_t count) const;

  private:
    friend Result<OriginalImage> Original_Image(const Image& image);
    std::shared_ptr<journal::File> file_;
    std::vector<Stretch> stretches_;
};

// Reads the journal's index of original bytes; every save it keeps is checked against its
// checksum first, as History does. No journal: an empty one.
Result<OriginalImage> Original_Image(const Image& image);

// Removes the journal of an image that is being replaced; a missing journal is fine.
Status Remove_Journal(const std::string& imagePath);

} // namespace vt
