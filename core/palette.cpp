/*
 * Turns a team index and a kit number into image positions, and moves that kit's colours between
 * the image and hex text. Palette_Block_Pos serves both directions: Read_Palette_Block reads a
 * whole block from there, while Save_Kit_Palette goes through Kit_Pos to one kit inside it. Text
 * to be saved becomes bytes in Slot_Text_Bytes and reaches the image through Save_Runs, after
 * team, kit and length have been checked.
 */
#include "palette.h"

#include "hextext.h"
#include "sector.h"
#include "teams.h"

#include <algorithm>
#include <array>

namespace vt {

namespace {

constexpr int kBlockBytes = 64;       // bytes read for one team
// At two hex characters a byte these are the 32 bytes of kKit2Offset; the 4 characters after kit
// 1's 60 go into neither kit text.
constexpr std::size_t kKit2Text = 64; // first character of kit 2 in the block's hex text

struct PaletteTable {
    int firstTeam; // steps of 64 are counted from here, the first one included
    ImagePos base;
};

// A team index belongs to the last table whose first team it reaches.
constexpr std::array<PaletteTable, 3> kTables{{
    {0, kPaletteBase1},
    {31, kPaletteBase2},
    {54, kPaletteBase3},
}};

// One piece of the slot text read the way a number with a leading hex marker is read.
std::uint8_t Piece_Value(std::string_view piece) {
    // Slot_Text_Bytes passes two characters at most, so the value stays within 255 and the cast
    // loses nothing: "1G" gives 1, "G1" gives 0.
    int value = 0;
    for (char c : piece) {
        if (c == ' ')
            continue;
        const auto digit = Hex_Digit_Value(c);
        if (!digit)
            break;
        value = value * 16 + *digit;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::array<std::string_view, kSlots> Kit_Captions(std::string_view kitText) {
    // The start is clamped because substr throws past the end, while at the end it gives an empty
    // view. The captions point into kitText, which must outlive them.
    std::array<std::string_view, kSlots> captions;
    for (std::size_t i = 0; i < captions.size(); ++i)
        captions[i] = kitText.substr(std::min(kitText.size(), i * kColourDigits), kColourDigits);
    return captions;
}

ImagePos Palette_Block_Pos(int team) {
    const PaletteTable* table = &kTables[0];
    for (const PaletteTable& t : kTables)
        if (team >= t.firstTeam)
            table = &t;
    // The + 1 puts a table's first team one step after its base. Team 33 falls in the table
    // starting at 31: 33 - 31 + 1 = 3 steps, so 2669483 + 192 = 2669675.
    const int steps = team >= table->firstTeam ? team - table->firstTeam + 1 : 0;
    return table->base + kPaletteStep * steps;
}

ImagePos Kit_Pos(int team, int kit) {
    return Palette_Block_Pos(team) + kKit2Offset * (kit - 1);
}

PaletteBlock Read_Palette_Block(const Image& image, int team) {
    PaletteBlock block;
    block.position = Palette_Block_Pos(team);
    // Index -1 is let through on purpose and reads the block at the first table's base;
    // Save_Kit_Palette makes no such exception.
    if (team != -1 && !Is_Team(TeamList::List2D, team)) {
        block.status = No_Such_Team(team);
        return block;
    }
    const ReadResult read = image.Read_Bytes(block.position, kBlockBytes);
    const std::string text = Compact_Hex(read.bytes);
    block.kit1Text = text.substr(0, kKitTextLength);
    block.kit2Text = text.substr(kKit2Text, kKitTextLength);
    block.got = read.got;
    block.status = read.status;
    return block;
}

Bytes Slot_Text_Bytes(std::string_view slotText) {
    Bytes bytes;
    bytes.reserve(slotText.size() / 2 + 1);
    // An odd length leaves a last piece of one character: "1F3" gives 0x1F and 0x03.
    for (std::size_t i = 0; i < slotText.size(); i += 2)
        bytes.push_back(Piece_Value(slotText.substr(i, 2)));
    return bytes;
}

std::string Kit_Name(int kit) {
    return std::to_string(kit) + "^ Divisa";
}

std::string_view Zone_Name(int slot) {
    static constexpr std::string_view kZones[kSlots] = {
        "contorno di colletto, maglia e pantaloncini",
        "fascia in cima alle maniche",
        "fianchi della maglia sotto le braccia",
        "colletto e fondo delle maniche",
        "fascia diagonale sulle maniche",
        "righe sottili sul davanti, ai lati",
        "cuciture tra maniche e corpo",
        "riga sottile in cima alle maniche",
        "stemma sul petto",
        "due segni allo scollo",
        "pantaloncini",
        "bande ai lati dei pantaloncini",
        "elastico e bordi dei pantaloncini",
        "righe sottili ai lati dei pantaloncini",
        "davanti della maglia",
    };
    return slot >= 1 && slot <= kSlots ? kZones[slot - 1] : std::string_view();
}

Status Save_Kit_Palette(Image& image, int team, int kit, std::string_view slotText,
                        const SaveOptions& options, const std::string& what) {
    // This check comes first because the team later indexes Team_Names.
    if (!Is_Team(TeamList::List2D, team))
        return Nothing_Written(No_Such_Team(team));
    if (kit != 1 && kit != 2)
        return Nothing_Written(Status::Fail("Divisa " + std::to_string(kit) + " inesistente"));
    const Bytes bytes = Slot_Text_Bytes(slotText);
    // A longer run would overwrite the bytes after the kit, or the next kit.
    if (bytes.size() > static_cast<std::size_t>(kKitBytes))
        return Nothing_Written(Status::Fail("I colori della divisa occupano " +
                                            std::to_string(bytes.size()) + " byte invece di " +
                                            std::to_string(kKitBytes)));
    const ByteRun run{Kit_Pos(team, kit), bytes};
    const SaveInfo info{
        what.empty() ? "Palette " + std::string(Team_Names(TeamList::List2D)[std::size_t(team)]) +
                           ", " + Kit_Name(kit)
                     : what,
        2, team};
    return Save_Runs(image, std::span(&run, 1), info, options);
}

} // namespace vt
