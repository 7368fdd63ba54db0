/*
 * Converts a kit's fifteen colours to and from GIMP, JASC and Adobe palette files, and reads them
 * from the image. The kFormats table ties each format to its extension, reader and writer; a
 * path's extension alone picks the row, and the reader then checks the content. Reading a file
 * gives plain 8-bit colours, which Kit_From_Palette must join with the kit's current colours
 * before they can stand for image colours. Writing goes the other way and encodes the whole file
 * in memory before the write to disk begins.
 */
#include "palettefile.h"

#include "byteorder.h"
#include "fileio.h"
#include "hextext.h"
#include "palette.h"

#include <algorithm>
#include <cctype>

namespace vt {

namespace {

constexpr int kChannelMax = 255; // 8-bit channel
constexpr std::string_view kGplMagic = "GIMP Palette";
constexpr std::string_view kPalMagic = "JASC-PAL";
constexpr std::string_view kPalVersion = "0100";

// The lines are views into `bytes`, which must outlive them. A final line end adds no empty line,
// but blank lines in between are kept, so an index plus one is the line number shown in messages.
std::vector<std::string_view> Lines(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A whole number 0..255 at the start of `s`, which is moved past it.
std::optional<int> Channel(std::string_view& s) {
    s = Trim_Space(s);
    std::size_t n = 0;
    int value = 0;
    // Stopping at four digits is enough to tell that a number is too long and keeps `value` from
    // overflowing. So "255" passes, "256" fails on its value and "0255" on its length.
    while (n < s.size() && n < 4 && std::isdigit(static_cast<unsigned char>(s[n])))
        value = value * 10 + (s[n++] - '0');
    if (n == 0 || n == 4 || value > kChannelMax)
        return std::nullopt;
    // A number must end at a space or at the end of the text, so "12a" or "1.5" is refused instead
    // of being read as 12 or 1.
    if (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n])))
        return std::nullopt;
    s.remove_prefix(n);
    return value;
}

// Three channels; `nameAllowed`: anything may follow them (a GIMP entry's name).
std::optional<Rgb8> Colour_Line(std::string_view line, bool nameAllowed) {
    Rgb8 rgb;
    // Each call moves `line` past the number it read, so after the loop only what follows the
    // third channel is left. With a name allowed, "1 2 3 4" is a colour named "4".
    for (int* channel : {&rgb.r, &rgb.g, &rgb.b}) {
        const auto v = Channel(line);
        if (!v)
            return std::nullopt;
        *channel = *v;
    }
    if (!nameAllowed && !Trim_Space(line).empty())
        return std::nullopt;
    return rgb;
}

// `number` counts from 1. The line is cut to 40 bytes so that a binary file with a palette's
// extension cannot flood the message.
Status Bad_Line(std::size_t number, std::string_view line) {
    const std::string shown = Printable_Text(line.substr(0, 40));
    return Status::Fail("Riga " + std::to_string(number) + " non valida: \"" + shown + "\"");
}

Status Wrong_Count(std::size_t count) {
    return Status::Fail("La tavolozza ha " + std::to_string(count) + " colori invece di " +
                        std::to_string(kSlots));
}

Result<KitRgb> Parse_Gpl(std::span<const std::uint8_t> bytes) {
    const auto lines = Lines(bytes);
    if (lines.empty() || Trim_Space(lines[0]) != kGplMagic)
        return Status::Fail("Non è una tavolozza GIMP: la prima riga non è \"GIMP Palette\"");
    KitRgb kit{};
    std::size_t count = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = Trim_Space(lines[i]);
        // Header lines and comments are skipped wherever they stand, not only at the top; any
        // other line must be a colour.
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:"))
            continue;
        const auto rgb = Colour_Line(line, true);
        if (!rgb)
            return Bad_Line(i + 1, line);
        // Colours past the fifteenth are counted but not stored, which keeps the index in range
        // and lets the message give the real total.
        if (count < kit.size())
            kit[count] = *rgb;
        ++count;
    }
    if (count != kit.size())
        return Wrong_Count(count);
    return kit;
}

Result<KitRgb> Parse_Pal(std::span<const std::uint8_t> bytes) {
    auto lines = Lines(bytes);
    // Blank lines at the end are dropped first, because the check further down takes each line
    // after the third as a colour. A blank line between colours still counts and makes the file
    // fail.
    while (!lines.empty() && Trim_Space(lines.back()).empty())
        lines.pop_back();
    if (lines.empty() || Trim_Space(lines[0]) != kPalMagic)
        return Status::Fail("Non è una tavolozza JASC: la prima riga non è \"JASC-PAL\"");
    if (lines.size() < 3 || Trim_Space(lines[1]) != kPalVersion)
        return Status::Fail("Tavolozza JASC non valida: la seconda riga non è \"0100\"");
    std::string_view countText = lines[2];
    // Channel stops at 255, so a declared count of 16 is reported as a wrong count, but one of 300
    // as a bad third line.
    const auto declared = Channel(countText); // a count has the same digits as a channel
    if (!declared || !Trim_Space(countText).empty())
        return Bad_Line(3, lines[2]);
    if (std::size_t(*declared) != kSlots)
        return Wrong_Count(std::size_t(*declared));
    // The declared count is already known to be fifteen here, so this compares it with the lines
    // really present and keeps the loop below within `lines`.
    if (lines.size() - 3 != kSlots)
        return Status::Fail("La tavolozza dichiara " + std::to_string(kSlots) + " colori e ne ha " +
                            std::to_string(lines.size() - 3));
    KitRgb kit{};
    for (std::size_t i = 0; i < kSlots; ++i) {
        const auto rgb = Colour_Line(lines[3 + i], false);
        if (!rgb)
            return Bad_Line(4 + i, lines[3 + i]);
        kit[i] = *rgb;
    }
    return kit;
}

// The format is told by size alone, as the table has no signature. The longer form states its
// colour count in two big-endian bytes right after the table, and that must be fifteen. The plain
// form states none, so its first fifteen entries are taken and the rest ignored.
Result<KitRgb> Parse_Act(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kActPlainBytes && bytes.size() != kActCountedBytes)
        return Status::Fail("Una tabella colori .act ha " + std::to_string(kActPlainBytes) + " o " +
                            std::to_string(kActCountedBytes) + " byte, questa ne ha " +
                            std::to_string(bytes.size()));
    if (bytes.size() == kActCountedBytes && Load_Be16(bytes.data() + kActPlainBytes) != kSlots)
        return Wrong_Count(Load_Be16(bytes.data() + kActPlainBytes));
    KitRgb kit{};
    // Entries are three bytes each, red first: slot 2 is at bytes 3 to 5 and slot 15 at 42 to 44.
    for (std::size_t i = 0; i < kit.size(); ++i)
        kit[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return kit;
}

void Append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

Status Unknown_Format(const std::string& path) {
    return Status::Fail("Formato di tavolozza sconosciuto per " + Quoted(path) + " (" +
                        Palette_Formats_Text(&PaletteFormatRow::extension, ".", ", ", " o ") + ")");
}

std::string Triple(const Rgb8& c) {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

Bytes Encode_Gpl(const KitColours& colours, std::string_view name) {
    Bytes out;
    std::string shown(name);
    // A line break in the name would start a new line, which Parse_Gpl would then refuse as a bad
    // colour; control characters therefore become spaces.
    std::replace_if(
        shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; },
        ' ');
    Append(out, std::string(kGplMagic) + "\nName: " + shown +
                    "\nColumns: " + std::to_string(kSlots) + "\n#\n");
    for (std::size_t i = 0; i < colours.size(); ++i)
        Append(out, Triple(colours[i].screen()) + "\t" + std::string(Zone_Name(int(i) + 1)) +
                        "\n"); // readers skip names
    return out;
}

// The format has no place for a name; the unused parameter keeps the signature that the `write`
// field of the table shares.
Bytes Encode_Pal(const KitColours& colours, std::string_view) {
    Bytes out;
    Append(out, std::string(kPalMagic) + "\r\n" + std::string(kPalVersion) + "\r\n" +
                    std::to_string(kSlots) + "\r\n");
    for (const Colour15& c : colours)
        Append(out, Triple(c.screen()) + "\r\n");
    return out;
}

Bytes Encode_Act(const KitColours& colours, std::string_view) {
    // Unused entries stay black. The count appended after the table lands where Parse_Act looks
    // for it.
    Bytes out(kActPlainBytes, 0);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb8 rgb = colours[i].screen();
        out[3 * i] = std::uint8_t(rgb.r);
        out[3 * i + 1] = std::uint8_t(rgb.g);
        out[3 * i + 2] = std::uint8_t(rgb.b);
    }
    Append_Be(out, kSlots, 2);
    Append_Be(out, kActNoTransparent, 2);
    return out;
}

// The window's translations are gathered from this mark by lupdate; the core itself has no Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

// Extensions must be lower case and without a dot, since Palette_Format_Of lowers a path's
// extension and compares it exactly. The order of the rows is the order in which messages list the
// formats.
constexpr std::array kFormats{
    PaletteFormatRow{PaletteFormat::Gpl, "gpl", "GIMP", "GIMP",
                     QT_TRANSLATE_NOOP("Velmora_Tinto", "Tavolozza GIMP (*.gpl)"), Parse_Gpl,
                     Encode_Gpl},
    PaletteFormatRow{PaletteFormat::Pal, "pal", "JASC", "JASC-PAL",
                     QT_TRANSLATE_NOOP("Velmora_Tinto", "Tavolozza JASC (*.pal)"), Parse_Pal,
                     Encode_Pal},
    PaletteFormatRow{PaletteFormat::Act, "act", "Adobe", "tabella colori Adobe",
                     QT_TRANSLATE_NOOP("Velmora_Tinto", "Tabella colori Adobe (*.act)"), Parse_Act,
                     Encode_Act},
};

} // namespace

std::span<const PaletteFormatRow> Palette_Formats() {
    return kFormats;
}

const PaletteFormatRow& Palette_Format_Row(PaletteFormat format) {
    for (const PaletteFormatRow& row : kFormats)
        if (row.format == format)
            return row;
    return kFormats.front(); // every enumerator has its row
}

// With the extension field, ".", ", " and " o ", the three rows give ".gpl, .pal o .act": `last`
// replaces `between` before the final row.
std::string Palette_Formats_Text(std::string_view PaletteFormatRow::*field, std::string_view before,
                                 std::string_view between, std::string_view last) {
    std::string text;
    for (std::size_t i = 0; i < kFormats.size(); ++i) {
        if (i > 0)
            text += i + 1 == kFormats.size() ? last : between;
        text += before;
        text += kFormats[i].*field;
    }
    return text;
}

std::optional<PaletteFormat> Palette_Format_Of(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    // A slash after the last dot means that the dot belongs to a folder, so "kits.gpl/home" has no
    // format, while "home.GPL" is found whatever its case.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos)
        return std::nullopt;
    return Palette_Format_Named(Ascii_Case(path.substr(dot + 1), Case::Lower));
}

std::string_view Palette_Extension(PaletteFormat format) {
    return Palette_Format_Row(format).extension;
}

std::optional<PaletteFormat> Palette_Format_Named(std::string_view word) {
    for (const PaletteFormatRow& row : kFormats)
        if (row.extension == word)
            return row.format;
    return std::nullopt;
}

Bytes Encode_Palette(PaletteFormat format, const KitColours& colours, std::string_view name) {
    return Palette_Format_Row(format).write(colours, name);
}

Result<KitRgb> Parse_Palette(PaletteFormat format, std::span<const std::uint8_t> bytes) {
    return Palette_Format_Row(format).read(bytes);
}

KitColours Kit_From_Palette(const KitRgb& palette, const KitColours& current) {
    KitColours out{};
    // A palette file has no place for the top bit, so each slot keeps the one it has in `current`.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = Colour15::From_Rgb8(palette[i], current[i].topBit);
    return out;
}

Result<KitColours> Read_Kit_Colours(const Image& image, int team, int kit) {
    const PaletteBlock block = Read_Palette_Block(image, team);
    if (!block.status)
        return block.status;
    // Any `kit` other than 1 reads the second kit.
    const std::string& text = kit == 1 ? block.kit1Text : block.kit2Text;
    KitColours colours{};
    // The captions are views into `block`, so it must stay alive until they are parsed. The
    // dereference needs each caption to be a valid colour text.
    const auto captions = Kit_Captions(text);
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = *Colour15::From_Text(captions[i]);
    return colours;
}

std::string Kit_Slot_Text(const KitColours& colours) {
    std::string text;
    for (const Colour15& c : colours)
        text += c.text();
    return text;
}

Result<KitRgb> Read_Palette_File(const std::string& path) {
    const auto format = Palette_Format_Of(path);
    if (!format)
        return Unknown_Format(path);
    const auto bytes = Read_Small_File(path, kPaletteMaxFileBytes, "la tavolozza");
    if (!bytes)
        return bytes.status();
    auto parsed = Parse_Palette(*format, *bytes);
    // The parsers know only the bytes, so the path is put before their message here.
    if (!parsed)
        return Status::Fail(Quoted(path) + ": " + parsed.error());
    return parsed;
}

Status Write_Palette_File(const std::string& path, const KitColours& colours, std::string_view name,
                          std::span<const KeptFile> kept) {
    // An unknown extension is refused before the target is touched, so an existing file stays as
    // it was.
    const auto format = Palette_Format_Of(path);
    if (!format)
        return Unknown_Format(path);
    const Bytes bytes = Encode_Palette(*format, colours, name);
    return Write_File_Safely(path, Existing::Replace, kept,
                             [&](int fd) { return Write_All(fd, bytes.data(), bytes.size()); });
}

} // namespace vt
