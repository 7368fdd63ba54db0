#include "changes.h"

#include "alignedbuffer.h"
#include "classes.h"
#include "hextext.h"
#include "palette.h"
#include "sector.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vt {

namespace {

enum class FieldKind { Palette, Class, Name };

struct Field {
    FieldKind kind;
    int team;
    int part; // kit 1..2, ClassSide, or TeamList
    int slot; // 1..15 for palettes
};

// One stretch of bytes of a field; a name stored in two pieces has two.
struct Piece {
    std::uint64_t begin; // 0-based
    std::uint64_t end;
    std::size_t field;
};

struct FieldTable {
    std::vector<Field> fields; // in report order
    std::vector<Piece> pieces; // by begin
    std::uint64_t longest = 0;
};

const FieldTable& Fields() {
    static const FieldTable table = [] {
        FieldTable t;
        auto add = [&t](Field f, std::uint64_t begin, std::uint64_t length) {
            t.pieces.push_back({begin, begin + length, t.fields.size()});
            t.longest = std::max(t.longest, length);
            t.fields.push_back(f);
        };
        for (int team = 0; team < kTeams2D; ++team)
            for (int kit = 1; kit <= 2; ++kit)
                for (int slot = 1; slot <= kSlots; ++slot)
                    add({FieldKind::Palette, team, kit, slot},
                        std::uint64_t(Kit_Pos(team, kit) - 1) + 2 * std::uint64_t(slot - 1), 2);
        for (int team = 0; team < kTeams3D; ++team) {
            add({FieldKind::Class, team, int(ClassSide::Home), 0},
                std::uint64_t(Home_Class_Pos(team) - 1), kClassEntryBytes);
            add({FieldKind::Class, team, int(ClassSide::Away), 0},
                std::uint64_t(Away_Class_Pos(team) - 1), kClassEntryBytes);
        }
        for (TeamList list : {TeamList::List2D, TeamList::List3D}) {
            const int count = list == TeamList::List2D ? kTeams2D : kTeams3D;
            for (int team = 0; team < count; ++team) {
                const std::size_t id = t.fields.size();
                for (const NameLocation& piece : Name_Pieces(list, team)) {
                    const std::uint64_t begin = std::uint64_t(piece.offset - 1);
                    t.pieces.push_back({begin, begin + std::uint64_t(piece.length), id});
                    t.longest = std::max(t.longest, std::uint64_t(piece.length));
                }
                t.fields.push_back({FieldKind::Name, team, int(list), 0});
            }
        }
        std::sort(t.pieces.begin(), t.pieces.end(),
                  [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
        return t;
    }();
    return table;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Field_Pieces(std::size_t field) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (const Piece& p : Fields().pieces)
        if (p.field == field)
            out.emplace_back(p.begin, p.end);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::pair<std::uint64_t, std::uint64_t> Field_Span() {
    const FieldTable& table = Fields();
    std::uint64_t end = 0;
    for (const Piece& p : table.pieces)
        end = std::max(end, p.end);
    return {table.pieces.front().begin, end};
}

std::string Field_Name(std::uint64_t offset) {
    const FieldTable& table = Fields();
    for (const Piece& p : table.pieces) {
        if (offset < p.begin || offset >= p.end)
            continue;
        const Field& f = table.fields[p.field];
        switch (f.kind) {
        case FieldKind::Palette:
            return std::string(Team_Names(TeamList::List2D)[f.team]) + ", " + Kit_Name(f.part) +
                   ", colore " + std::to_string(f.slot);
        case FieldKind::Class:
            return std::string(Team_Names(TeamList::List3D)[f.team]) + ", classe " +
                   (ClassSide(f.part) == ClassSide::Home ? "HOME" : "AWAY");
        case FieldKind::Name:
            return std::string(Team_Names(TeamList(f.part))[f.team]) + ", nome (lista " +
                   (TeamList(f.part) == TeamList::List2D ? "2d" : "3d") + ")";
        }
    }
    return "altri byte, posizione " + std::to_string(offset + 1);
}

std::string Class_Text(const std::string& code) {
    const auto name = Class_Name_For_Code(code);
    return name ? std::string(*name) : code;
}

ChangeCollector::ChangeCollector(SideReader before, SideReader after, std::uint64_t imageSize)
    : before_(std::move(before)), after_(std::move(after)), imageSize_(imageSize) {}

void ChangeCollector::Note_Other(std::uint64_t offset, std::uint64_t count) {
    report_.otherBytes += count;
    const std::uint64_t sector = offset / kSectorSize;
    if (report_.otherSectors.empty() || report_.otherSectors.back() != sector)
        report_.otherSectors.push_back(sector);
}

void ChangeCollector::End_Sector() {
    if (sector_ && sectorCheckBytes_ && !sectorUserData_)
        report_.checkByteSectors.push_back(*sector_);
    sector_.reset();
    sectorUserData_ = sectorCheckBytes_ = false;
}

Status ChangeCollector::Add(std::uint64_t offset, std::uint64_t length) {
    const FieldTable& table = Fields();
    if (touched_.empty())
        touched_.assign(table.fields.size(), false);
    const std::uint64_t wholeSectors = imageSize_ / kSectorSize * kSectorSize;
    const std::uint64_t end = offset + length;
    // Pieces that may overlap the stretch begin at most `longest` bytes before it.
    auto piece = std::lower_bound(table.pieces.begin(), table.pieces.end(),
                                  offset > table.longest ? offset - table.longest : 0,
                                  [](const Piece& p, std::uint64_t at) { return p.begin < at; });
    for (std::uint64_t at = offset; at < end;) {
        // A run of bytes in one sector (or past the whole sectors).
        const std::uint64_t sector = at / kSectorSize;
        const std::uint64_t stop =
            at >= wholeSectors ? end : std::min(end, (sector + 1) * kSectorSize);
        const bool inSector = at < wholeSectors;
        if (inSector && sector_ != sector) {
            End_Sector();
            sector_ = sector;
            auto bytes = before_(sector * kSectorSize, kSectorSize);
            if (bytes && !bytes->has_value())
                bytes = after_(sector * kSectorSize, kSectorSize);
            if (!bytes)
                return bytes.status();
            // Neither side known (a patch read without its image): the game disc's own kind.
            const SectorKind kind =
                bytes->has_value()
                    ? Check_Sector(ConstSectorBytes((*bytes)->data(), kSectorSize)).kind
                    : SectorKind::Mode2Form1;
            const SectorLayout layout = Sector_Layout(kind);
            sectorUserBegin_ = kind == SectorKind::NoSync ? 0 : layout.userBegin;
            sectorUserEnd_ = kind == SectorKind::NoSync ? kSectorSize : layout.userEnd;
        } else if (!inSector) {
            End_Sector();
        }
        for (std::uint64_t byte = at; byte < stop; ++byte) {
            while (piece != table.pieces.end() && piece->begin + table.longest <= byte)
                ++piece;
            bool inField = false;
            for (auto p = piece; p != table.pieces.end() && p->begin <= byte; ++p)
                if (byte < p->end) {
                    touched_[p->field] = true;
                    inField = true;
                }
            const std::uint64_t within = byte - sector * kSectorSize;
            if (inField) {
                sectorUserData_ = true;
            } else if (inSector && within >= sectorUserEnd_) {
                sectorCheckBytes_ = true;
            } else {
                if (inSector)
                    sectorUserData_ = true;
                Note_Other(byte, 1);
            }
        }
        at = stop;
    }
    return Status::Ok();
}

Result<ChangeReport> ChangeCollector::Finish() {
    End_Sector();
    const FieldTable& table = Fields();
    for (std::size_t id = 0; id < touched_.size(); ++id) {
        if (!touched_[id])
            continue;
        const Field& f = table.fields[id];
        Bytes oldBytes, newBytes;
        bool oldKnown = true, newKnown = true;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> pieces = Field_Pieces(id);
        std::vector<std::string> oldRuns, newRuns;
        for (const auto& [begin, end] : pieces) {
            auto old = before_(begin, std::size_t(end - begin));
            auto now = after_(begin, std::size_t(end - begin));
            if (!old)
                return old.status();
            if (!now)
                return now.status();
            oldKnown = oldKnown && old->has_value();
            newKnown = newKnown && now->has_value();
            if (old->has_value()) {
                oldBytes.insert(oldBytes.end(), (*old)->begin(), (*old)->end());
                oldRuns.push_back(Decode_Name_Run(**old));
            }
            if (now->has_value()) {
                newBytes.insert(newBytes.end(), (*now)->begin(), (*now)->end());
                newRuns.push_back(Decode_Name_Run(**now));
            }
        }
        if (!newKnown) { // a patch that states only part of a field: its bytes, not a change
            for (const auto& [begin, end] : pieces)
                for (std::uint64_t byte = begin; byte < end; ++byte) {
                    auto stated = after_(byte, 1);
                    if (!stated)
                        return stated.status();
                    if (stated->has_value())
                        Note_Other(byte, 1);
                }
            continue;
        }
        if (oldKnown && oldBytes == newBytes)
            continue;
        auto joined = [](const std::vector<std::string>& runs) {
            std::string text;
            for (const std::string& r : runs)
                text += r;
            return text;
        };
        switch (f.kind) {
        case FieldKind::Palette:
            report_.palettes.push_back(
                {f.team, f.part, f.slot,
                 oldKnown ? std::optional<std::string>(Compact_Hex(oldBytes)) : std::nullopt,
                 Compact_Hex(newBytes)});
            break;
        case FieldKind::Class:
            report_.classes.push_back(
                {f.team, ClassSide(f.part),
                 oldKnown ? std::optional<std::string>(Class_Text(Compact_Hex(oldBytes)))
                          : std::nullopt,
                 Class_Text(Compact_Hex(newBytes))});
            break;
        case FieldKind::Name:
            report_.names.push_back(
                {f.team, TeamList(f.part),
                 oldKnown ? std::optional<std::string>(joined(oldRuns)) : std::nullopt,
                 joined(newRuns)});
            break;
        }
    }
    std::sort(report_.otherSectors.begin(), report_.otherSectors.end());
    report_.otherSectors.erase(
        std::unique(report_.otherSectors.begin(), report_.otherSectors.end()),
        report_.otherSectors.end());
    return std::move(report_);
}

Result<ChangeReport> Diff_Images(const Image& a, const Image& b) {
    const std::int64_t size = a.size();
    if (size < 0 || b.size() < 0)
        return Status::Fail("Impossibile conoscere la dimensione delle immagini");
    if (size != b.size())
        return Status::Fail("Le due immagini non hanno la stessa dimensione");
    const std::uint64_t total = std::uint64_t(size);
    auto reader = [total](const Image& image) -> SideReader {
        return [&image, total](std::uint64_t offset,
                               std::size_t count) -> Result<std::optional<Bytes>> {
            if (offset + count > total)
                return Status::Fail("Posizione " + std::to_string(offset + 1) +
                                    " fuori dall'immagine");
            Bytes bytes(count);
            if (Status read = image.Read_Block(offset, bytes.data(), count); !read)
                return read;
            return std::optional<Bytes>(std::move(bytes));
        };
    };
    ChangeCollector collector(reader(a), reader(b), total);
    constexpr std::size_t kBlock = std::size_t(1) << 20; // bytes read from each image at a time
    constexpr std::size_t kChunk = 64;                   // bytes compared at once
    try {
        AlignedBuffer left(kBlock), right(kBlock);
        a.Expect_Sequential_Reads();
        b.Expect_Sequential_Reads();
        bool inRun = false;
        std::uint64_t runStart = 0;
        for (std::uint64_t at = 0; at < total; at += kBlock) {
            const std::size_t count = std::size_t(std::min<std::uint64_t>(kBlock, total - at));
            if (Status read = a.Read_Block(at, left.data(), count); !read)
                return read;
            if (Status read = b.Read_Block(at, right.data(), count); !read)
                return read;
            if (!inRun && std::memcmp(left.data(), right.data(), count) == 0)
                continue;
            for (std::size_t i = 0; i < count;) {
                const std::size_t n = std::min(kChunk, count - i);
                if (!inRun && std::memcmp(left.data() + i, right.data() + i, n) == 0) {
                    i += n;
                    continue;
                }
                for (const std::size_t stop = i + n; i < stop; ++i) {
                    const bool differs = left.data()[i] != right.data()[i];
                    if (differs && !inRun) {
                        runStart = at + i;
                        inRun = true;
                    } else if (!differs && inRun) {
                        if (Status added = collector.Add(runStart, at + i - runStart); !added)
                            return added;
                        inRun = false;
                    }
                }
            }
        }
        if (inRun)
            if (Status added = collector.Add(runStart, total - runStart); !added)
                return added;
    } catch (const std::bad_alloc&) {
        return Status::Fail("Memoria insufficiente per confrontare le immagini");
    }
    return collector.Finish();
}

} // namespace vt
