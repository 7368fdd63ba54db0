#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {

// Two upper-case hex digits: 0x05 -> "05".
std::string Hex_Pair(std::uint8_t byte);
// Each pair followed by one blank: {0x05, 0xAB} -> "05 AB "; empty run -> "".
std::string Spaced_Hex(std::span<const std::uint8_t> run);
// Pairs with nothing between: {0x05, 0xAB} -> "05AB".
std::string Compact_Hex(std::span<const std::uint8_t> run);
// Value of one hex digit in either case, or nullopt for any other character.
std::optional<int> Hex_Digit_Value(char c);
// Text from outside files (a patch's description, a palette's line, a journal's entry) as shown
// to the user: line ends as LF, other control characters as '?', so that a file cannot drive a
// terminal.
std::string Printable_Text(std::string_view text);
// The same kept to one field of a line: TAB and LF as blanks too.
std::string Printable_Field(std::string_view text);
// `text` without the characters of `blanks` at either end.
std::string_view Trim_Blanks(std::string_view text, std::string_view blanks = " ");
// `text` without what std::isspace calls space at either end.
std::string_view Trim_Space(std::string_view text);
// `text` with its ASCII letters in one case; other bytes as they are, whatever the locale.
enum class Case { Lower, Upper };
std::string Ascii_Case(std::string_view text, Case to);

} // namespace vt
