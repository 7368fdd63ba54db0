#pragma once

#include "colourvalue.h"
#include "image.h"
#include "transaction.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

inline constexpr ImagePos kPaletteBase1 = 2667195; // table of teams 0..30
inline constexpr ImagePos kPaletteBase2 = 2669483; // table of teams 31..53
inline constexpr ImagePos kPaletteBase3 = 2671835; // table of teams 54..85
inline constexpr int kPaletteStep = 64;            // bytes per team block
inline constexpr int kKit2Offset = 32;             // bytes from kit 1 to kit 2 in a block
inline constexpr int kKitBytes = 30;               // 15 colours of 2 bytes
inline constexpr int kSlots = 15;                  // colours per kit
inline constexpr int kKitTextLength = 60;          // hex characters of one kit

// A kit text as its fifteen slot captions of kColourDigits characters, slot 1 first; past the end
// of a short text they are short or empty.
std::array<std::string_view, kSlots> Kit_Captions(std::string_view kitText);

// Block position of a 2D team index; -1 (and any lower index) gives the first table's base.
ImagePos Palette_Block_Pos(int team);
// Image position of kit 1 or 2 of a team.
ImagePos Kit_Pos(int team, int kit);

struct PaletteBlock {
    ImagePos position = 0;
    std::string kit1Text; // 60 hex characters
    std::string kit2Text; // 60 hex characters
    std::string kitsText() const { return kit1Text + kit2Text; }
    std::size_t got = 0; // block bytes really read; fewer than 64 when the image ends early
    Status status;       // the read's outcome; refused for a team outside -1..85
};

PaletteBlock Read_Palette_Block(const Image& image, int team);

// One byte per two characters (an odd last piece is one character); blanks skipped, reading
// stops at the first non-hex character, a piece without a digit gives 0.
Bytes Slot_Text_Bytes(std::string_view slotText);
// "1^ Divisa", "2^ Divisa".
std::string Kit_Name(int kit);
// The zone of the kit that slot 1..15 colours, as the zone pictures show it ("" outside).
std::string_view Zone_Name(int slot);
// Writes Slot_Text_Bytes(slotText) at the kit's position as one save (Save_Runs), which keeps
// the sector valid and flushes; `what` names it in the history ("Palette <team>, <kit>" unless
// given). Refuses a team outside 0..85, a kit other than 1 and 2, or a run longer than the
// kit's 30 bytes, writing nothing. A shorter run writes only its own bytes.
Status Save_Kit_Palette(Image& image, int team, int kit, std::string_view slotText,
                        const SaveOptions& options = {}, const std::string& what = {});

} // namespace vt
