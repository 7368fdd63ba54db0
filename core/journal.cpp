// The history of saves, undo and redo, and the bytes from before the first save.

#include "journal.h"

#include "faults.h"
#include "fileio.h"
#include "journalfile.h"

#include <algorithm>
#include <utility>

namespace vt {

using journal::File;
using journal::Holds;
using journal::Record;
using journal::State;
using journal::Step;
using journal::Tail;

namespace {

// The journal of an image with nothing unfinished and matching it, ready for an undo or redo.
Result<std::pair<File, Tail>> Ready_For_Change(Image& image) {
    auto file = journal::Open_For_Change(image);
    if (!file)
        return file.status();
    File f = std::move(file).value();
    auto tail = journal::Read_Tail(f);
    if (!tail)
        return tail.status();
    if (journal::Unfinished(f, *tail)) {
        auto resolved = journal::Resolve(image, f, *tail);
        if (!resolved)
            return resolved.status();
        if (!resolved->resolved)
            return Status::Fail(resolved->told);
        tail = journal::Read_Tail(f);
        if (!tail)
            return tail.status();
    }
    auto matches = journal::Matches(image, f, *tail);
    if (!matches)
        return matches.status();
    if (!*matches)
        return Status::Fail(journal::Mismatch_Warning(image, f, *tail));
    Tail t = std::move(tail).value();
    return std::pair<File, Tail>(std::move(f), std::move(t));
}

// Undoes (the records newest first) or redoes (oldest first) records as one change: a group in
// the journal, flushed before the image is written, cleared when every record has its state.
Result<std::vector<JournalEntry>> Step_Through(Image& image, File& file,
                                               std::vector<Record> records, bool redo, bool write) {
    std::vector<Step> steps;
    for (const Record& r : records)
        steps.push_back({&r, redo});
    const char* action = redo ? "ripristino" : "annullamento";
    auto holds = journal::What_Image_Holds(image, file, steps);
    if (!holds)
        return Nothing_Written(holds.status());
    if (holds->kind != Holds::Start)
        return Nothing_Written(
            Status::Fail("L'immagine è stata cambiata da altri dopo il salvataggio (" +
                         journal::Stretch_Text(holds->foreignAt, holds->foreignLength) +
                         "): " + action + " rifiutato"));
    std::vector<JournalEntry> done;
    if (!write) {
        for (Record& r : records)
            done.push_back(r.entry);
        return done;
    }
    journal::Group group;
    group.redo = redo;
    group.start = std::min(records.front().start, records.back().start);
    group.end = std::max(records.front().end, records.back().end);
    if (Status set = file.Set_Group(group); !set) {
        // The failure told is the first; a group left behind changes nothing at the next open.
        (void)file.Clear_Group();
        return Nothing_Written(set);
    }
    Save_Step();
    if (Status flushed = file.Flush(); !flushed) {
        // Nothing was written yet: a group left behind changes nothing at the next open.
        (void)file.Clear_Group();
        (void)file.Flush();
        return Nothing_Written(flushed);
    }
    Save_Step();
    if (Status written = journal::Write_Steps(image, file, steps, false); !written) {
        // Back to where the change started; if that fails too, the next open does it.
        if (journal::Write_Steps(image, file, steps, true) && file.Clear_Group() && file.Flush())
            return Status::Fail(written.error + ": l'immagine è rimasta com'era");
        return Status::Fail(written.error +
                            ": l'immagine sarà riportata com'era alla prossima apertura");
    }
    Status ended = Status::Ok();
    for (Record& r : records)
        if (ended)
            ended = file.Set_State(r, redo ? State::Done : State::Undone);
    Save_Step();
    if (ended)
        ended = file.Flush();
    Save_Step();
    if (ended)
        ended = file.Clear_Group();
    if (ended)
        ended = file.Flush();
    Save_Step();
    if (!ended) {
        // Not recorded as made: taken back now, the group first named again so that, should
        // this fail too, the next open does it.
        bool back = bool(file.Set_Group(group)) && journal::Write_Steps(image, file, steps, true);
        for (Record& r : records)
            back = back && file.Set_State(r, redo ? State::Undone : State::Done);
        back = back && file.Flush() && file.Clear_Group() && file.Flush();
        return Status::Fail(ended.error + (redo ? ": il ripristino" : ": l'annullamento") +
                            " non è stato registrato e " +
                            (back ? "l'immagine è rimasta com'era"
                                  : "la prossima apertura riporterà l'immagine com'era prima"));
    }
    for (Record& r : records) {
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
    for (const Record& r : *all) {
        // A damaged save is told here, not left for an undo to find.
        if (Status intact = file.Check_Data(r); !intact)
            return intact;
        if (r.state != State::Pending)
            entries.push_back(Entry_Of(r));
    }
    return entries;
}

namespace {

// Fewer saves than asked for: how many there are.
std::string Only_Text(std::size_t count, const char* action) {
    return count == 1 ? std::string("C'è solo 1 salvataggio da ") + action
                      : "Ci sono solo " + std::to_string(count) + " salvataggi da " + action;
}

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
    // An undo or redo writes the image as a save does: readers beside the editor wait for it.
    auto hold = image.Hold_For_Save();
    if (!hold)
        return Nothing_Written(hold.status());
    return Take_Back(image, steps, true);
}

Result<std::vector<JournalEntry>> Redo(Image& image, int steps) {
    auto hold = image.Hold_For_Save();
    if (!hold)
        return Nothing_Written(hold.status());
    return Take_Again(image, steps, true);
}

Result<std::vector<JournalEntry>> Check_Undo(Image& image, int steps) {
    return Take_Back(image, steps, false);
}

Result<std::vector<JournalEntry>> Check_Redo(Image& image, int steps) {
    return Take_Again(image, steps, false);
}

Result<OriginalImage> Original_Image(const Image& image) {
    OriginalImage original;
    auto opened = File::Open(image, false);
    if (!opened)
        return opened.status();
    if (!opened->has_value())
        return original;
    auto file = std::make_shared<File>(std::move(*std::move(opened).value()));
    auto base = file->Base_Layout();
    if (!base)
        return base.status();
    journal::Layout layout = std::move(base).value();
    auto all = file->All();
    if (!all)
        return all.status();
    for (const Record& r : *all)
        if (r.state != State::Pending) {
            if (Status intact = file->Check_Data(r); !intact)
                return intact;
            journal::Add_Old_Bytes(layout, r);
        }
    original.stretches_.reserve(layout.size());
    for (const auto& [offset, source] : layout)
        original.stretches_.push_back({offset, source.length, source.filePos});
    original.file_ = std::move(file);
    return original;
}

Status OriginalImage::Overlay(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
    const std::uint64_t end = offset + count;
    auto it = std::upper_bound(
        stretches_.begin(), stretches_.end(), offset,
        [](std::uint64_t at, const Stretch& stretch) { return at < stretch.offset; });
    if (it != stretches_.begin())
        --it;
    for (; it != stretches_.end() && it->offset < end; ++it) {
        const std::uint64_t from = std::max(offset, it->offset);
        const std::uint64_t to = std::min(end, it->offset + it->length);
        if (from < to)
            if (Status read = file_->Read_At(it->at + (from - it->offset), into + (from - offset),
                                             std::size_t(to - from));
                !read)
                return read;
    }
    return Status::Ok();
}

} // namespace vt
