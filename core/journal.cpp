#include "journal.h"

#include "faults.h"
#include "fileio.h"
#include "journalfile.h"

#include <algorithm>
#include <utility>

namespace vt {

namespace journal {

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

bool Unfinished(const Tail& tail) {
    if (tail.standing && tail.standing->state == State::Pending)
        return true;
    return std::any_of(tail.undone.begin(), tail.undone.end(), [](const Record& r) {
        return r.state == State::Undoing || r.state == State::Redoing;
    });
}

Result<bool> Matches(const Image& image, File& file, const Tail& tail) {
    if (std::uint64_t(std::max<std::int64_t>(image.size(), 0)) != file.imageSize())
        return false;
    // The image stands where the last standing save left it; with every save undone, where
    // the oldest undone one found it.
    const Record* probe = tail.standing && tail.standing->state == State::Done
                              ? &*tail.standing
                              : (tail.undone.empty() ? nullptr : &tail.undone.back());
    if (!probe)
        return true;
    auto holds = What_Image_Holds(image, probe->ranges);
    if (!holds)
        return holds.status();
    const bool standing = tail.standing && probe == &*tail.standing;
    return *holds == (standing ? Holds::New : Holds::Old);
}

Result<std::string> Resolve(Image& image, File& file, const Tail& tail) {
    std::string told;
    if (tail.standing && tail.standing->state == State::Pending) {
        const Record& r = *tail.standing;
        auto holds = What_Image_Holds(image, r.ranges);
        if (!holds)
            return holds.status();
        if (*holds == Holds::Neither) {
            told = "Un salvataggio non concluso (" + Entry_Text(r.entry) +
                   ") ha trovato l'immagine cambiata da altri: non è stato toccato";
        } else {
            if (*holds == Holds::New)
                if (Status back = Write_Side(image, r.ranges, false); !back)
                    return back;
            told = "Un salvataggio non si era concluso (" + Entry_Text(r.entry) +
                   "): l'immagine è stata riportata com'era prima";
        }
        if (Status cut = file.Truncate(r.start); !cut)
            return cut;
        return told;
    }
    for (const Record& undone : tail.undone) {
        if (undone.state != State::Undoing && undone.state != State::Redoing)
            continue;
        Record r = undone;
        const bool undoing = r.state == State::Undoing;
        // Back to where the undo or redo started.
        if (Status back = Write_Side(image, r.ranges, undoing); !back)
            return back;
        if (Status marked = file.Set_State(r, undoing ? State::Done : State::Undone); !marked)
            return marked;
        if (Status flushed = file.Flush(); !flushed)
            return flushed;
        told = std::string(undoing ? "Un annullamento" : "Un ripristino") +
               " non si era concluso (" + Entry_Text(r.entry) +
               "): l'immagine è stata riportata com'era prima";
    }
    return told;
}

} // namespace journal

using journal::File;
using journal::Holds;
using journal::Record;
using journal::State;
using journal::Tail;

namespace {

std::string Mismatch_Warning(const std::string& path) {
    return "Il registro dei salvataggi " + Quoted(path) +
           " non corrisponde all'immagine (modificata da un altro programma?): annullamenti e "
           "ripristini non sono possibili";
}

// The journal of an image with nothing unfinished and matching it, ready for an undo or redo.
Result<std::pair<File, Tail>> Ready_For_Change(Image& image) {
    auto file = journal::Open_For_Change(image);
    if (!file)
        return file.status();
    File f = std::move(file).value();
    auto tail = journal::Read_Tail(f);
    if (!tail)
        return tail.status();
    if (journal::Unfinished(*tail))
        return Status::Fail("Un salvataggio precedente non si è concluso: riapri l'immagine");
    auto matches = journal::Matches(image, f, *tail);
    if (!matches)
        return matches.status();
    if (!*matches)
        return Status::Fail(Mismatch_Warning(f.path()));
    Tail t = std::move(tail).value();
    return std::pair<File, Tail>(std::move(f), std::move(t));
}

// Undoes (newSide false) or redoes records in the order given, all or none.
Result<std::vector<JournalEntry>> Step_Through(Image& image, File& file,
                                               std::vector<Record> records, bool redo, bool write) {
    journal::Overlay overlay;
    for (const Record& r : records) {
        auto holds = journal::What_Image_Holds(image, r.ranges, &overlay);
        if (!holds)
            return holds.status();
        if (*holds != (redo ? Holds::Old : Holds::New))
            return Nothing_Written(
                Status::Fail("L'immagine è stata cambiata da altri dopo il salvataggio " +
                             journal::Entry_Text(r.entry) + ": " +
                             (redo ? "ripristino" : "annullamento") + " rifiutato"));
        for (const journal::Range& range : r.ranges)
            overlay.emplace_back(range.offset, redo ? range.newBytes : range.oldBytes);
    }
    std::vector<JournalEntry> done;
    if (!write) {
        for (Record& r : records)
            done.push_back(r.entry);
        return done;
    }
    for (Record& r : records) {
        if (Status marked = file.Commit_State(r, redo ? State::Redoing : State::Undoing); !marked)
            return marked;
        if (Status written = journal::Write_Side(image, r.ranges, redo); !written) {
            // Back to where this step started; if that fails too, the next open does it.
            if (journal::Write_Side(image, r.ranges, !redo) &&
                file.Set_State(r, redo ? State::Undone : State::Done) && file.Flush())
                return Status::Fail(written.error + ": l'immagine è rimasta com'era");
            return written;
        }
        if (Status marked = file.Commit_State(r, redo ? State::Done : State::Undone); !marked)
            return marked;
        r.entry.undone = !redo;
        done.push_back(r.entry);
    }
    return done;
}

JournalEntry Entry_Of(const Record& r) {
    JournalEntry entry = r.entry;
    entry.undone = r.state == State::Undone || r.state == State::Redoing;
    return entry;
}

} // namespace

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
    check.unfinished = journal::Unfinished(*tail);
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
        check.warning = Mismatch_Warning(file.path());
    return check;
}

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
    if (Status dropped = file.Drop_Torn(); !dropped)
        return dropped;
    return journal::Resolve(image, file, *tail);
}

Result<std::vector<JournalEntry>> History(const Image& image) {
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    std::vector<JournalEntry> entries;
    if (!opened->has_value())
        return entries;
    File file = std::move(*std::move(opened).value());
    auto all = file.All();
    if (!all)
        return all.status();
    for (const Record& r : *all)
        if (r.state != State::Pending)
            entries.push_back(Entry_Of(r));
    return entries;
}

namespace {

// Fewer saves than asked for: how many there are.
std::string Only_Text(std::size_t count, const char* action) {
    return count == 1 ? std::string("C'è solo 1 salvataggio da ") + action
                      : "Ci sono solo " + std::to_string(count) + " salvataggi da " + action;
}

} // namespace

namespace {

Result<std::vector<JournalEntry>> Take_Back(Image& image, int steps, bool write) {
    auto ready = Ready_For_Change(image);
    if (!ready)
        return ready.status();
    auto [file, tail] = std::move(ready).value();
    std::vector<Record> records;
    std::optional<Record> at = tail.standing;
    while (at && int(records.size()) < steps) {
        records.push_back(*at);
        auto before = file.Before(*at);
        if (!before)
            return before.status();
        at = std::move(before).value();
    }
    if (records.empty())
        return Status::Fail("Nessun salvataggio da annullare");
    if (int(records.size()) < steps)
        return Nothing_Written(Status::Fail(Only_Text(records.size(), "annullare")));
    return Step_Through(image, file, std::move(records), false, write);
}

Result<std::vector<JournalEntry>> Take_Again(Image& image, int steps, bool write) {
    auto ready = Ready_For_Change(image);
    if (!ready)
        return ready.status();
    auto [file, tail] = std::move(ready).value();
    if (tail.undone.empty())
        return Status::Fail("Nessun salvataggio da ripristinare");
    if (int(tail.undone.size()) < steps)
        return Nothing_Written(Status::Fail(Only_Text(tail.undone.size(), "ripristinare")));
    // Oldest undone first.
    std::vector<Record> records(tail.undone.rbegin(), tail.undone.rbegin() + steps);
    return Step_Through(image, file, std::move(records), true, write);
}

} // namespace

Result<std::vector<JournalEntry>> Undo(Image& image, int steps) {
    return Take_Back(image, steps, true);
}

Result<std::vector<JournalEntry>> Redo(Image& image, int steps) {
    return Take_Again(image, steps, true);
}

Result<std::vector<JournalEntry>> Check_Undo(Image& image, int steps) {
    return Take_Back(image, steps, false);
}

Result<std::vector<JournalEntry>> Check_Redo(Image& image, int steps) {
    return Take_Again(image, steps, false);
}

Result<std::map<std::uint64_t, Bytes>> Original_Bytes(const Image& image) {
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    if (!opened->has_value())
        return std::map<std::uint64_t, Bytes>();
    File file = std::move(*std::move(opened).value());
    auto base = file.Base();
    if (!base)
        return base.status();
    std::map<std::uint64_t, Bytes> original = std::move(base).value();
    auto all = file.All();
    if (!all)
        return all.status();
    for (const Record& r : *all)
        if (r.state != State::Pending)
            for (const journal::Range& range : r.ranges)
                journal::Add_Uncovered(original, range.offset, range.oldBytes);
    return original;
}

} // namespace vt
