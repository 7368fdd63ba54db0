#include "journal.h"

#include "alignedbuffer.h"
#include "faults.h"
#include "fileio.h"
#include "journalfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vt {

namespace journal {

namespace {

constexpr std::uint64_t kCheckWindow = std::uint64_t(4) << 20; // image bytes compared at once

std::uint64_t Image_Size(const Image& image) {
    return std::uint64_t(std::max<std::int64_t>(image.size(), 0));
}

// The parts of `steps` inside one window of the image: the state before them, after them, and
// whether each byte of the image held some boundary's value.
class Window {
  public:
    explicit Window(std::uint64_t size)
        : covered_(size), start_(size), cur_(size), piece_(size), held_(size), ok_(size) {}

    // Builds the window [begin, end); false when no step touches it.
    Result<bool> Load(File& file, const std::vector<Step>& steps, std::uint64_t begin,
                      std::uint64_t end) {
        begin_ = begin;
        end_ = end;
        lo_ = end;
        hi_ = begin;
        std::memset(covered_.data(), 0,
                    std::size_t(std::min<std::uint64_t>(end - begin, covered_.size())));
        // The state before: the other side of the first step that covers a byte, so the steps
        // are laid down last to first.
        for (auto s = steps.rbegin(); s != steps.rend(); ++s)
            if (Status laid = Lay(file, *s, !s->newSide, start_, true); !laid)
                return laid;
        return lo_ < hi_;
    }
    // The state after the steps into cur_, noting where the image held a boundary's value.
    Status Walk(File& file, const std::vector<Step>& steps, const std::uint8_t* image) {
        const std::size_t n = std::size_t(hi_ - begin_);
        std::memcpy(cur_.data(), start_.data(), n);
        for (std::size_t i = std::size_t(lo_ - begin_); i < n; ++i)
            ok_.data()[i] = covered_.data()[i] && image[i] == cur_.data()[i];
        image_ = image;
        for (const Step& s : steps)
            if (Status laid = Lay(file, s, s.newSide, cur_, false); !laid)
                return laid;
        image_ = nullptr;
        return Status::Ok();
    }
    // The state after the steps, without an image to compare.
    Status End(File& file, const std::vector<Step>& steps) {
        std::memcpy(cur_.data(), start_.data(), std::size_t(hi_ - begin_));
        for (const Step& s : steps)
            if (Status laid = Lay(file, s, s.newSide, cur_, false); !laid)
                return laid;
        return Status::Ok();
    }

    std::uint64_t lo() const { return lo_; }
    std::uint64_t hi() const { return hi_; }
    bool covered(std::uint64_t at) const { return covered_.data()[at - begin_] != 0; }
    const std::uint8_t* start() const { return start_.data(); }
    const std::uint8_t* end() const { return cur_.data(); }
    const std::uint8_t* ok() const { return ok_.data(); }
    std::uint8_t* held() { return held_.data(); }

  private:
    // Lays one side of a step's stretches inside the window onto `into`.
    Status Lay(File& file, const Step& step, bool newSide, AlignedBuffer& into, bool cover) {
        const auto& ranges = step.record->ranges;
        auto it = std::partition_point(ranges.begin(), ranges.end(), [&](const Range& r) {
            return r.offset + r.length <= begin_;
        });
        for (; it != ranges.end() && it->offset < end_; ++it) {
            const std::uint64_t from = std::max(it->offset, begin_);
            const std::uint64_t to = std::min(it->offset + it->length, end_);
            const std::uint64_t at = it->dataAt + (newSide ? it->length : 0) + (from - it->offset);
            const std::size_t n = std::size_t(to - from);
            std::uint8_t* dest = into.data() + (from - begin_);
            if (Status read = file.Read_At(at, piece_.data(), n); !read)
                return read;
            std::memcpy(dest, piece_.data(), n);
            if (cover) {
                std::memset(covered_.data() + (from - begin_), 1, n);
                lo_ = std::min(lo_, from);
                hi_ = std::max(hi_, to);
            } else if (image_) {
                for (std::size_t i = 0; i < n; ++i)
                    ok_.data()[from - begin_ + i] |= image_[from - begin_ + i] == dest[i];
            }
        }
        return Status::Ok();
    }

    AlignedBuffer covered_, start_, cur_, piece_, held_, ok_;
    const std::uint8_t* image_ = nullptr;
    std::uint64_t begin_ = 0, end_ = 0, lo_ = 0, hi_ = 0;
};

// Room for one window over [lo, hi): a small change needs no more than its span.
std::uint64_t Window_Bytes(std::uint64_t lo, std::uint64_t hi) {
    const std::uint64_t begin = lo / kCheckWindow * kCheckWindow;
    return std::min(kCheckWindow, hi - begin);
}

// The span of the image that some steps touch.
std::pair<std::uint64_t, std::uint64_t> Extent(const std::vector<Step>& steps) {
    std::uint64_t lo = ~std::uint64_t(0), hi = 0;
    for (const Step& s : steps)
        if (!s.record->ranges.empty()) {
            lo = std::min(lo, s.record->ranges.front().offset);
            hi = std::max(hi, s.record->ranges.back().offset + s.record->ranges.back().length);
        }
    return {lo, hi};
}

} // namespace

Status Check_Record(const Image& image, File& file, const Record& record) {
    const std::uint64_t size = Image_Size(image);
    for (const Range& r : record.ranges)
        if (r.offset > size || r.length > size - r.offset)
            return file.Unusable("descrive le " + Stretch_Text(r.offset, r.length) +
                                 ", fuori dall'immagine (salvataggio " + Entry_Text(record.entry) +
                                 ")");
    return file.Check_Data(record);
}

Result<Holds> What_Image_Holds(const Image& image, File& file, const std::vector<Step>& steps) {
    for (const Step& s : steps)
        if (Status checked = Check_Record(image, file, *s.record); !checked)
            return checked;
    Holds holds;
    bool allStart = true, allEnd = true, between = true;
    const auto [lo, hi] = Extent(steps);
    if (lo >= hi)
        return holds;
    Window window(Window_Bytes(lo, hi));
    for (std::uint64_t begin = lo / kCheckWindow * kCheckWindow; begin < hi;
         begin += kCheckWindow) {
        auto touched = window.Load(file, steps, begin, begin + kCheckWindow);
        if (!touched)
            return touched.status();
        if (!*touched)
            continue;
        const std::uint64_t from = window.lo();
        const std::size_t n = std::size_t(window.hi() - from);
        std::uint8_t* held = window.held() + (from - begin);
        if (Status read = Read_Image(image, from, held, n); !read)
            return read;
        if (Status walked = window.Walk(file, steps, window.held()); !walked)
            return walked;
        for (std::uint64_t at = from; at < window.hi(); ++at) {
            if (!window.covered(at))
                continue;
            const std::size_t i = std::size_t(at - begin);
            allStart = allStart && held[at - from] == window.start()[i];
            allEnd = allEnd && held[at - from] == window.end()[i];
            if (between && !window.ok()[i]) {
                between = false;
                holds.foreignAt = at;
                holds.foreignLength = 1;
                while (at + 1 < window.hi() && window.covered(at + 1) &&
                       !window.ok()[i + holds.foreignLength]) {
                    ++at;
                    ++holds.foreignLength;
                }
            }
        }
    }
    holds.kind = allStart  ? Holds::Start
                 : allEnd  ? Holds::End
                 : between ? Holds::Between
                           : Holds::Foreign;
    return holds;
}

Status Write_Steps(Image& image, File& file, const std::vector<Step>& steps, bool start) {
    const auto [lo, hi] = Extent(steps);
    if (lo < hi) {
        Window window(Window_Bytes(lo, hi));
        for (std::uint64_t begin = lo / kCheckWindow * kCheckWindow; begin < hi;
             begin += kCheckWindow) {
            auto touched = window.Load(file, steps, begin, begin + kCheckWindow);
            if (!touched)
                return touched.status();
            if (!*touched)
                continue;
            if (!start)
                if (Status ended = window.End(file, steps); !ended)
                    return ended;
            const std::uint8_t* bytes = start ? window.start() : window.end();
            // Each covered stretch with one write.
            for (std::uint64_t at = window.lo(); at < window.hi();) {
                if (!window.covered(at)) {
                    ++at;
                    continue;
                }
                std::uint64_t stop = at;
                while (stop < window.hi() && window.covered(stop))
                    ++stop;
                if (Status written = image.Write_Bytes(
                        ImagePos(at + 1), std::span(bytes + (at - begin), std::size_t(stop - at)));
                    !written)
                    return written;
                Save_Step();
                at = stop;
            }
        }
    }
    if (Status flushed = image.Flush(); !flushed)
        return flushed;
    Save_Step();
    return Status::Ok();
}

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

Result<Resolution> Resolve(Image& image, File& file, const Tail& tail) {
    auto found = Find_Unfinished(file, tail);
    if (!found)
        return Resolution{found.error(), false};
    if (!found->has_value())
        return Resolution{};
    const Unfinished_Change& change = **found;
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
    if (holds->kind != Holds::Start)
        if (Status back = Write_Steps(image, file, steps, true); !back)
            return back;
    if (change.pending) {
        if (Status cut = file.Truncate(change.records.front().start); !cut)
            return cut;
    } else {
        for (const Record& r : change.records) {
            Record marked = r;
            if (Status set = file.Set_State(marked, change.redo ? State::Undone : State::Done);
                !set)
                return set;
        }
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
    told.replace(told.rfind(" non concluso"), 13, " non si era concluso");
    return Resolution{told + ": l'immagine è stata riportata com'era prima", true};
}

} // namespace journal

using journal::File;
using journal::Holds;
using journal::Record;
using journal::State;
using journal::Step;
using journal::Tail;

namespace {

std::string Mismatch_Warning(const Image& image, File& file, const Tail& tail) {
    std::string why = "(modificata da un altro programma?)";
    if (image.size() >= 0 && std::uint64_t(image.size()) != file.imageSize()) {
        why = "(è di " + std::to_string(image.size()) + " byte, il registro ne ricorda " +
              std::to_string(file.imageSize()) + ")";
    } else {
        const Record* probe =
            tail.standing ? &*tail.standing : (tail.undone.empty() ? nullptr : &tail.undone.back());
        if (probe) {
            auto holds = journal::What_Image_Holds(image, file, {Step{probe, bool(tail.standing)}});
            if (holds && holds->kind != Holds::End)
                why = "(le " + journal::Stretch_Text(holds->foreignAt, holds->foreignLength) +
                      " sono state cambiate senza registro, da un salvataggio con --no-journal o "
                      "da un altro programma)";
        }
    }
    return "Il registro dei salvataggi " + Quoted(file.path()) + " non corrisponde all'immagine " +
           why +
           ": annullamenti e ripristini non sono possibili; il prossimo salvataggio lo mette da "
           "parte e ne inizia uno nuovo";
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
        return Status::Fail(Mismatch_Warning(image, f, *tail));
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
    settled.kept = settled.resolved && Check_Journal(image).unfinished;
    return settled;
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
        if (r.state != State::Pending) {
            if (Status intact = file.Check_Data(r); !intact)
                return intact;
            for (const journal::Range& range : r.ranges) {
                Bytes old(std::size_t(range.length));
                if (Status read = file.Read_At(range.dataAt, old.data(), old.size()); !read)
                    return read;
                journal::Add_Uncovered(original, range.offset, old);
            }
        }
    return original;
}

} // namespace vt
