// Reading where the journal stands, and bringing an unfinished save, undo or redo back.

#include "journal.h"

#include "fileio.h"
#include "journalfile.h"

#include <algorithm>
#include <utility>

namespace vt {

namespace journal {

// Walks back from the last record until one is Done or Pending. `undone` is therefore newest
// first, with the oldest at its back, and `standing` is empty when the first record is passed.
// Done, Undone, Undone gives the third and second record in `undone` and the first as `standing`.
Result<Tail> Read_Tail(File& file) {
    Tail tail;
    auto last = file.Last();
    if (!last)
        return last.status();
    std::optional<Record> at = std::move(last).value();
    while (at && at->state != State::Done && at->state != State::Pending) {
        tail.undone.push_back(*at);
        auto before = file.Before(*at);
        if (!before)
            return before.status();
        at = std::move(before).value();
    }
    tail.standing = std::move(at);
    return tail;
}

// A group is enough by itself, whatever its records' states: Resolve marks them one after another
// and clears the group last, so they can look finished while it is still named.
bool Unfinished(const File& file, const Tail& tail) {
    if (file.group() || (tail.standing && tail.standing->state == State::Pending))
        return true;
    return std::any_of(tail.undone.begin(), tail.undone.end(), [](const Record& r) {
        return r.state == State::Undoing || r.state == State::Redoing;
    });
}

Result<bool> Matches(const Image& image, File& file, const Tail& tail) {
    if (Image_Size(image) != file.imageSize())
        return false;
    // The image stands where the last standing save left it; with every save undone, where
    // the oldest undone one found it.
    const Record* probe = tail.standing && tail.standing->state == State::Done
                              ? &*tail.standing
                              : (tail.undone.empty() ? nullptr : &tail.undone.back());
    if (!probe)
        return true;
    // A standing record is tested forwards, so End means that its new bytes are there; an undone
    // one is tested backwards, so End means that its old bytes are back.
    const bool standing = tail.standing && probe == &*tail.standing;
    auto holds = What_Image_Holds(image, file, {Step{probe, standing}});
    if (!holds) // a record outside the image, or damaged: told, with the way out
        return holds.status();
    return holds->kind == Holds::End;
}

namespace {

std::string Names(const std::vector<Record>& records) {
    std::string names;
    for (const Record& r : records)
        names += (names.empty() ? "" : ", ") + Entry_Text(r.entry);
    return names;
}

// What is left unfinished: a pending save, or an undo or redo of one or more records, with the
// steps it made and the state each record had before it.
struct Unfinished_Change {
    std::vector<Record> records; // in the order the steps wrote them
    bool pending = false;
    bool redo = false;
};

Result<std::optional<Unfinished_Change>> Find_Unfinished(File& file, const Tail& tail) {
    Unfinished_Change change;
    if (const auto& group = file.group()) {
        // The group's records lie end to end, each end being the next start, and the last must
        // stop exactly at the group's end. In a group from 100 to 500, records ending at 300 and
        // 520 are refused.
        for (std::uint64_t at = group->start; at < group->end;) {
            auto r = file.At(at);
            if (!r)
                return file.Unusable("nomina un gruppo di salvataggi che non c'è");
            at = r->end;
            change.records.push_back(std::move(r).value());
        }
        if (change.records.back().end != group->end)
            return file.Unusable("nomina un gruppo di salvataggi che non c'è");
        change.redo = group->redo;
        if (!change.redo) // an undo goes newest first
            std::reverse(change.records.begin(), change.records.end());
        return std::optional<Unfinished_Change>(std::move(change));
    }
    if (tail.standing && tail.standing->state == State::Pending) {
        change.pending = true;
        change.records.push_back(*tail.standing);
        return std::optional<Unfinished_Change>(std::move(change));
    }
    for (const Record& r : tail.undone) // old journals: one record at a time
        if (r.state == State::Undoing || r.state == State::Redoing) {
            change.redo = r.state == State::Redoing;
            change.records.push_back(r);
            return std::optional<Unfinished_Change>(std::move(change));
        }
    return std::optional<Unfinished_Change>();
}

// Resolve looks for " non concluso" in this text and rewrites it, so every form has to contain
// those words.
std::string What_Was_Cut(const Unfinished_Change& change) {
    if (change.pending)
        return "Un salvataggio non concluso (" + Names(change.records) + ")";
    const std::string kind = change.redo ? "Un ripristino" : "Un annullamento";
    if (change.records.size() == 1)
        return kind + " non concluso (" + Names(change.records) + ")";
    return kind + " di " + std::to_string(change.records.size()) + " salvataggi (" +
           Names(change.records) + ") non concluso";
}

} // namespace

// Takes an unfinished change back, not forward. A refusal that leaves the image alone is a
// Resolution with false and the reason; an error while writing image or journal is a failure. The
// image comes before the journal, so that after a stop in between the journal still names the
// change and another call can take it up.
Result<Resolution> Resolve(Image& image, File& file, const Tail& tail) {
    auto found = Find_Unfinished(file, tail);
    if (!found)
        return Resolution{found.error(), false};
    if (!found->has_value())
        return Resolution{};
    const Unfinished_Change& change = **found;
    // The steps point into change.records, so `found` must not be moved or changed while they are
    // in use. Their flag is true for a save or redo, which writes new bytes, and false for an
    // undo.
    std::vector<Step> steps;
    for (const Record& r : change.records)
        steps.push_back({&r, change.pending || change.redo});
    const std::string what = What_Was_Cut(change);
    const std::string wayOut = "; per metterlo da parte: " + Set_Aside_Command(image.path());
    if (Image_Size(image) != file.imageSize())
        return Resolution{what + " riguarda un'immagine di " + std::to_string(file.imageSize()) +
                              " byte, questa ne ha " + std::to_string(Image_Size(image)) +
                              ": l'immagine non è stata toccata" + wayOut,
                          false};
    auto holds = What_Image_Holds(image, file, steps);
    if (!holds)
        return Resolution{holds.error(), false};
    if (holds->kind == Holds::Foreign)
        return Resolution{what + " ha trovato le " +
                              Stretch_Text(holds->foreignAt, holds->foreignLength) +
                              " cambiate da altri: l'immagine non è stata toccata" + wayOut,
                          false};
    // At Start the image already stands as it did before the change, for instance when an earlier
    // call stopped after writing it back. Only the journal is then left to settle.
    if (holds->kind != Holds::Start)
        if (Status back = Write_Steps(image, file, steps, true); !back)
            return back;
    // A pending save disappears with its record: the cut is made at the record's start.
    if (change.pending) {
        if (Status cut = file.Truncate(change.records.front().start); !cut)
            return cut;
    } else {
        // A redo taken back leaves its records undone, an undo taken back leaves them done.
        for (const Record& r : change.records) {
            Record marked = r;
            if (Status set = file.Set_State(marked, change.redo ? State::Undone : State::Done);
                !set)
                return set;
        }
        // The marks are flushed before the group is cleared. The other way round, a stop in
        // between could leave records half marked with no group to tell that they belong together.
        if (Status flushed = file.Flush(); !flushed)
            return flushed;
        if (file.group()) {
            if (Status cleared = file.Clear_Group(); !cleared)
                return cleared;
            if (Status flushed = file.Flush(); !flushed)
                return flushed;
        }
    }
    std::string told = what;
    // The words replaced are 13 bytes long with their leading space: "Un annullamento non
    // concluso" becomes "Un annullamento non si era concluso". Were they missing, replace would
    // throw std::out_of_range.
    told.replace(told.rfind(" non concluso"), 13, " non si era concluso");
    return Resolution{told + ": l'immagine è stata riportata com'era prima", true};
}

// Gives the most exact reason it can find: another size, then the stretch that differs, else the
// general guess. Check_Journal calls it only with nothing unfinished, so a standing record is a
// done one here.
std::string Mismatch_Warning(const Image& image, File& file, const Tail& tail) {
    std::string why = "(modificata da un altro programma?)";
    if (image.size() >= 0 && std::uint64_t(image.size()) != file.imageSize()) {
        why = "(è di " + std::to_string(image.size()) + " byte, il registro ne ricorda " +
              std::to_string(file.imageSize()) + ")";
    } else {
        const Record* probe =
            tail.standing ? &*tail.standing : (tail.undone.empty() ? nullptr : &tail.undone.back());
        if (probe) {
            // A failure of this test is not told; the general wording then stays.
            auto holds = What_Image_Holds(image, file, {Step{probe, bool(tail.standing)}});
            if (holds && holds->kind != Holds::End)
                why = "(le " + Stretch_Text(holds->foreignAt, holds->foreignLength) +
                      " sono state cambiate senza registro, da un salvataggio con --no-journal o "
                      "da un altro programma)";
        }
    }
    return "Il registro dei salvataggi " + Quoted(file.path()) + " non corrisponde all'immagine " +
           why +
           ": annullamenti e ripristini non sono possibili; il prossimo salvataggio lo mette da "
           "parte e ne inizia uno nuovo";
}

} // namespace journal

using journal::File;

// Neither drops a torn end nor takes a change back. A failure becomes the warning, and without a
// journal the check comes back as it was made.
JournalCheck Check_Journal(const Image& image) {
    JournalCheck check;
    auto opened = File::Open(image, false);
    if (!opened) {
        check.warning = opened.error();
        return check;
    }
    if (!opened->has_value())
        return check;
    File file = std::move(*std::move(opened).value());
    auto tail = journal::Read_Tail(file);
    if (!tail) {
        check.warning = tail.error();
        return check;
    }
    check.unfinished = journal::Unfinished(file, *tail);
    // Returns before Matches, since an image caught midway through a change may well differ and
    // would be blamed on another program.
    if (check.unfinished) {
        check.warning = "Un salvataggio dell'immagine " + Quoted(image.path()) +
                        " non si è concluso: l'immagine resta com'è finché non si potrà "
                        "riaprire in scrittura";
        return check;
    }
    auto matches = journal::Matches(image, file, *tail);
    if (!matches)
        check.warning = matches.error();
    else if (!*matches)
        check.warning = Mismatch_Warning(image, file, *tail);
    return check;
}

// The text given may also be Resolve's refusal, so success here does not mean that the change was
// taken back. The journal is looked for before writability is tested: a read-only image without
// one is no failure.
Result<std::string> Resolve_Unfinished(Image& image) {
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    if (!opened->has_value())
        return std::string();
    if (!image.writable())
        return Status::Fail(Quoted(image.path()) + " è aperta in sola lettura");
    File file = std::move(*std::move(opened).value());
    auto tail = journal::Read_Tail(file);
    if (!tail)
        return tail.status();
    // Has to follow Read_Tail, whose search finds where a torn record starts.
    if (Status dropped = file.Drop_Torn(); !dropped)
        return dropped;
    // Taking a save back writes the image as a save does: readers beside the editor wait.
    auto hold = image.Hold_For_Save();
    if (!hold)
        return hold.status();
    auto resolved = journal::Resolve(image, file, *tail);
    if (!resolved)
        return resolved.status();
    return resolved->told;
}

SettledJournal Settle_Journal(Image& image) {
    SettledJournal settled;
    JournalCheck check = Check_Journal(image);
    settled.unfinished = check.unfinished;
    settled.warning = std::move(check.warning);
    if (!settled.unfinished)
        return settled;
    settled.resolved = Resolve_Unfinished(image);
    // Checked anew because a refusal arrives as a success with a text. When Resolve_Unfinished
    // fails, `kept` is false and `resolved` carries the failure.
    settled.kept = settled.resolved && Check_Journal(image).unfinished;
    return settled;
}

} // namespace vt
