#include "hextext.h"

#include <algorithm>
#include <cctype>

namespace vt {

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
} // namespace

std::string Hex_Pair(std::uint8_t byte) {
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

std::string Spaced_Hex(std::span<const std::uint8_t> run) {
    std::string text;
    text.reserve(run.size() * 3);
    for (std::uint8_t byte : run) {
        text += Hex_Pair(byte);
        text += ' ';
    }
    return text;
}

std::string Compact_Hex(std::span<const std::uint8_t> run) {
    std::string text;
    text.reserve(run.size() * 2);
    for (std::uint8_t byte : run)
        text += Hex_Pair(byte);
    return text;
}

std::optional<int> Hex_Digit_Value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

std::string_view Trim_Blanks(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string_view Trim_Space(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string Ascii_Case(std::string_view text, Case to) {
    const char from = to == Case::Lower ? 'A' : 'a';
    std::string out(text);
    for (char& c : out)
        if (c >= from && c <= from + 25)
            c = char(c - from + (to == Case::Lower ? 'a' : 'A'));
    return out;
}

std::string Printable_Text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            continue;
        out += (u < 0x20 && c != '\n' && c != '\t') || u == 0x7F ? '?' : c;
    }
    return out;
}

std::string Printable_Field(std::string_view text) {
    std::string out = Printable_Text(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\t' || c == '\n'; }, ' ');
    return out;
}

} // namespace vt
