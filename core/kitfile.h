#pragma once

#include "fileio.h"
#include "status.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {

inline constexpr int kKitLineKeep = 60; // characters kept from each end of a long line

// "PS_" + name + ".ADD", safe as one path component: '/', '\\' and control characters become
// '_'. Refused for an empty or dots-only name.
Result<std::string> Kit_File_Name(std::string_view nameText);

// The last line without its line end, or nullopt for a file with no line at all. Lines end at
// CR LF, lone CR or lone LF. A line longer than 120 characters is kept as its first 60 and last 60
// characters, which Split_Kit_Line splits exactly as the whole line. Memory stays bounded whatever
// the file's size. Fails when the file cannot be opened (or is no file) or read.
Result<std::optional<std::string>> Read_Kit_File(const std::string& path);

struct KitTexts {
    std::string kit1;
    std::string kit2;
};

// First 60 and last 60 characters; each the whole line when it is shorter than 60.
KitTexts Split_Kit_Line(std::string_view line);
// The fifteen captions, or nullopt when the text runs out first.
std::optional<std::array<std::string, 15>> Fill_Slot_Texts(std::string kitText);
// The fifteen captions of an imported kit: as Fill_Slot_Texts, and nullopt too when any of them
// is not four hex digits, since such a file is no kit file and would overwrite the kit.
std::optional<std::array<std::string, 15>> Kit_File_Colours(std::string kitText);
// Writes kitsText followed by CR LF, replacing the file, flushed to disk. Written beside it and
// renamed over it: on failure the old file stays as it was. Never one of `kept`.
Status Write_Kit_File(const std::string& path, std::string_view kitsText,
                      std::span<const KeptFile> kept = {});

} // namespace vt
