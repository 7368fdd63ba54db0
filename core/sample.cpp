#include "sample.h"

#include "fileio.h"

#include "classes.h"
#include "colour.h"
#include "palette.h"
#include "sector.h"
#include "teams.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

// --- content ------------------------------------------------------------------------------

constexpr Colour15 kWhite{31, 31, 31};
constexpr Colour15 kBlack{2, 2, 2};
constexpr Colour15 kNavy{2, 3, 13};
constexpr Colour15 kBlue{3, 8, 26};
constexpr Colour15 kSky{13, 22, 30};
constexpr Colour15 kRed{28, 3, 3};
constexpr Colour15 kClaret{17, 3, 7};
constexpr Colour15 kGreen{2, 18, 6};
constexpr Colour15 kYellow{31, 27, 3};
constexpr Colour15 kOrange{31, 14, 1};
constexpr Colour15 kPurple{13, 4, 19};

struct TeamColours {
    Colour15 main;   // front of the shirt in kit 1; the second colour of kit 2
    Colour15 second; // sleeves, panels and shorts in kit 1; the main colour of kit 2
};

// In the order of the 3D team list.
constexpr std::array<TeamColours, kTeams3D> kTeamColours{{
    {kGreen, kWhite},  {kNavy, kWhite},   {kRed, kWhite},    {kWhite, kNavy},    // 0..3
    {kRed, kGreen},    {kRed, kYellow},   {kBlue, kWhite},   {kRed, kBlack},     // 4..7
    {kOrange, kWhite}, {kRed, kWhite},    {kBlue, kWhite},   {kRed, kBlue},      // 8..11
    {kWhite, kBlack},  {kRed, kWhite},    {kRed, kNavy},     {kYellow, kBlue},   // 12..15
    {kWhite, kBlue},   {kWhite, kRed},    {kWhite, kBlue},   {kRed, kWhite},     // 16..19
    {kRed, kGreen},    {kWhite, kGreen},  {kRed, kWhite},    {kBlue, kWhite},    // 20..23
    {kYellow, kBlue},  {kWhite, kGreen},  {kBlue, kWhite},   {kRed, kWhite},     // 24..27
    {kYellow, kBlue},  {kWhite, kBlue},   {kRed, kGreen},    {kWhite, kRed},     // 28..31
    {kRed, kWhite},    {kGreen, kWhite},  {kGreen, kRed},    {kYellow, kGreen},  // 32..35
    {kWhite, kGreen},  {kWhite, kNavy},   {kGreen, kWhite},  {kRed, kBlue},      // 36..39
    {kYellow, kBlue},  {kYellow, kBlue},  {kWhite, kRed},    {kRed, kBlue},      // 40..43
    {kRed, kWhite},    {kSky, kWhite},    {kSky, kWhite},    {kYellow, kBlue},   // 44..47
    {kBlue, kWhite},   {kRed, kWhite},    {kRed, kWhite},    {kWhite, kGreen},   // 48..51
    {kWhite, kGreen},  {kYellow, kGreen}, {kBlue, kYellow},  {kWhite, kBlue},    // 52..55
    {kWhite, kNavy},   {kBlue, kWhite},   {kOrange, kWhite}, {kBlue, kWhite},    // 56..59
    {kWhite, kBlack},  {kYellow, kGreen}, {kSky, kWhite},    {kRed, kWhite},     // 60..63
    {kRed, kWhite},    {kBlue, kWhite},   {kRed, kWhite},    {kWhite, kBlue},    // 64..67
    {kBlack, kWhite},  {kClaret, kSky},   {kClaret, kNavy},  {kWhite, kPurple},  // 68..71
    {kWhite, kBlack},  {kBlue, kWhite},   {kRed, kWhite},    {kWhite, kSky},     // 72..75
    {kNavy, kRed},     {kNavy, kWhite},   {kWhite, kRed},    {kRed, kWhite},     // 76..79
    {kRed, kWhite},    {kBlue, kBlack},   {kWhite, kBlack},  {kRed, kBlack},     // 80..83
    {kSky, kWhite},    {kYellow, kBlue},  {kPurple, kWhite}, {kClaret, kYellow}, // 84..87
    {kYellow, kBlack}, {kRed, kWhite},    {kRed, kBlack},    {kRed, kWhite},     // 88..91
    {kRed, kYellow},   {kWhite, kBlue},   {kNavy, kYellow},                      // 92..94
}};

enum class Role { Main, Second, Detail };

// What each of the fifteen slots colours, by its zone of the kit.
constexpr std::array<Role, kSlots> kSlotRoles{
    Role::Detail, // outline
    Role::Main,   // band along the sleeves
    Role::Main,   // side panels
    Role::Second, // collar and sleeve ends
    Role::Main,   // diagonal sleeve band
    Role::Second, // thin front stripes
    Role::Detail, // sleeve seams
    Role::Second, // thin sleeve stripe
    Role::Detail, // badge
    Role::Detail, // neck marks
    Role::Second, // shorts
    Role::Main,   // broad shorts stripes
    Role::Detail, // waistband
    Role::Main,   // thin shorts lines
    Role::Main,   // shirt front
};

constexpr int kLightLevelSum = 60; // r + g + b above this takes dark details

Colour15 Detail_For(Colour15 main) {
    return main.red + main.green + main.blue > kLightLevelSum ? kNavy : kWhite;
}

std::string Kit_Text(Colour15 main, Colour15 second) {
    const Colour15 detail = Detail_For(main);
    std::string text;
    for (Role role : kSlotRoles) {
        const Colour15 c = role == Role::Main ? main : role == Role::Second ? second : detail;
        text += c.text();
    }
    return text;
}

int Distance(Colour15 a, Colour15 b) {
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
}

// The class nearest to a colour, leaving out those that clash with `avoid` (-1: none).
int Nearest_Class(Colour15 colour, int avoid) {
    int best = -1;
    int bestDistance = 0;
    const auto& classes = Colour_Classes();
    for (int i = 0; i < kClassCount; ++i) {
        if (avoid >= 0 && Classes_Clash(i, avoid))
            continue;
        const int d = Distance(colour, *Colour15::From_Text(classes[std::size_t(i)].code));
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

constexpr std::uint8_t kFullWidthLead = 0x82;
constexpr std::uint8_t kFullWidthUpperA = 0x60;
constexpr std::uint8_t kFullWidthLowerA = 0x81;
constexpr std::array<std::uint8_t, 2> kFullWidthStop{0x81, 0x44};
constexpr std::array<std::uint8_t, 2> kFullWidthSpace{0x81, 0x40}; // shown as a blank
constexpr std::uint8_t kOneByteBlank = 0x20;

// Sectors that hold content, by number; every other sector is a plain one.
class Content {
  public:
    // Places a run at an image position; only user data may take it.
    Status Place(ImagePos position, std::span<const std::uint8_t> run) {
        for (std::size_t i = 0; i < run.size(); ++i) {
            const std::uint64_t offset = std::uint64_t(position - 1) + i;
            const std::uint64_t sector = offset / kSectorSize;
            const std::size_t inSector = std::size_t(offset % kSectorSize);
            if (inSector < kUserDataOffset || inSector >= kUserDataOffset + kUserDataSize)
                return Status::Fail("La posizione " + std::to_string(offset + 1) +
                                    " non cade nei dati utente di un settore");
            Sector_(sector)[inSector] = run[i];
        }
        return Status::Ok();
    }

    // The finished sector, or nullptr when it has no content.
    const std::array<std::uint8_t, kSectorSize>* Find(std::uint64_t sector) const {
        const auto it = sectors_.find(sector);
        return it == sectors_.end() ? nullptr : &it->second;
    }

    void Finish() {
        for (auto& [number, bytes] : sectors_)
            Recompute_Check_Bytes(bytes);
    }

  private:
    std::array<std::uint8_t, kSectorSize>& Sector_(std::uint64_t number) {
        auto [it, added] = sectors_.try_emplace(number);
        if (added)
            Format_Mode2_Form1(it->second, number);
        return it->second;
    }

    std::map<std::uint64_t, std::array<std::uint8_t, kSectorSize>> sectors_;
};

std::size_t Total_Length(const std::vector<NameLocation>& pieces) {
    std::size_t total = 0;
    for (const NameLocation& piece : pieces)
        total += std::size_t(piece.length);
    return total;
}

Status Place_Names(Content& content) {
    const auto names = Team_Names(TeamList::List3D);
    for (int team = 0; team < kTeams3D; ++team) {
        std::vector<NameLocation> pieces = Name_Pieces(TeamList::List3D, team);
        // The 2D list may read a longer run at the same place.
        for (int team2d = 0; team2d < kTeams2D; ++team2d)
            if (Team_3D_From_2D(team2d) == team) {
                std::vector<NameLocation> pieces2d = Name_Pieces(TeamList::List2D, team2d);
                if (Total_Length(pieces2d) > Total_Length(pieces))
                    pieces = std::move(pieces2d);
            }
        const Bytes name = Encode_Name(names[std::size_t(team)], Total_Length(pieces));
        std::size_t at = 0;
        for (const NameLocation& piece : pieces) {
            const auto length = std::size_t(piece.length);
            if (Status s = content.Place(piece.offset, std::span(name).subspan(at, length)); !s)
                return s;
            at += length;
        }
    }
    return Status::Ok();
}

Status Place_Kits(Content& content) {
    for (int team = 0; team < kTeams2D; ++team) {
        const TeamColours& c = kTeamColours[std::size_t(Team_3D_From_2D(team))];
        const auto t = team;
        if (Status s = content.Place(Kit_Pos(t, 1), Slot_Text_Bytes(Kit_Text(c.main, c.second)));
            !s)
            return s;
        if (Status s = content.Place(Kit_Pos(t, 2), Slot_Text_Bytes(Kit_Text(c.second, c.main)));
            !s)
            return s;
    }
    return Status::Ok();
}

Status Place_Classes(Content& content) {
    const auto& classes = Colour_Classes();
    for (int team = 0; team < kTeams3D; ++team) {
        const TeamColours& c = kTeamColours[std::size_t(team)];
        const int home = Nearest_Class(c.main, -1);
        const int away = Nearest_Class(c.second, home);
        if (Status s = content.Place(Home_Class_Pos(team),
                                     Class_Code_Bytes(classes[std::size_t(home)].code));
            !s)
            return s;
        if (Status s = content.Place(Away_Class_Pos(team),
                                     Class_Code_Bytes(classes[std::size_t(away)].code));
            !s)
            return s;
    }
    return Status::Ok();
}

// --- the file -----------------------------------------------------------------------------

constexpr std::size_t kWriteChunkSectors = 512; // sectors per write, 1.1 MiB

Status Write_Sectors(int fd, std::uint64_t sectors, const Content& content) {
    std::vector<std::uint8_t> chunk(kWriteChunkSectors * kSectorSize);
    std::array<std::uint8_t, kSectorSize> plain{};
    for (std::uint64_t first = 0; first < sectors; first += kWriteChunkSectors) {
        const std::size_t count =
            std::size_t(std::min<std::uint64_t>(kWriteChunkSectors, sectors - first));
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* at = chunk.data() + i * kSectorSize;
            if (const auto* sector = content.Find(first + i)) {
                std::memcpy(at, sector->data(), kSectorSize);
                continue;
            }
            Format_Mode2_Form1(plain, first + i);
            Recompute_Check_Bytes(plain);
            std::memcpy(at, plain.data(), kSectorSize);
        }
        if (Status s = Write_All(fd, chunk.data(), count * kSectorSize); !s)
            return s;
    }
    return Status::Ok();
}

} // namespace

Status Make_Sample_Image(const std::string& path, std::uint64_t sectors, bool overwrite) {
    if (sectors < kMinSampleSectors || sectors > kMaxSampleSectors)
        return Status::Fail(
            "L'immagine di esempio deve avere da " + std::to_string(kMinSampleSectors) + " a " +
            std::to_string(kMaxSampleSectors) + " settori, non " + std::to_string(sectors));

    Content content;
    for (auto place : {Place_Names, Place_Kits, Place_Classes})
        if (Status s = place(content); !s)
            return s;
    content.Finish();

    return Write_File_Safely(path, overwrite ? Existing::Replace : Existing::Keep,
                             std::span<const KeptFile>(),
                             [&](int fd) { return Write_Sectors(fd, sectors, content); });
}

} // namespace vt
