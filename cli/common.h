#pragma once
// Helpers that every command file shares: arguments, opening images, saving kits. Each one that
// fails has printed its message already.

#include "args.h"

#include "cue.h"
#include "image.h"
#include "teams.h"
#include "transaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::cli {

// A 0-based index or a list text (case-insensitive); -1 when it names no team of the list.
int Team_Arg(TeamList list, std::string_view text);
int Unknown_Team(TeamList list, std::string_view text);
// Kit from --kit; nullopt (after the message) for a missing required or a bad value.
std::optional<int> Kit_Arg(const ParsedArgs& args, bool required);
// A team of the 2D list named by `args.positional[teamAt]`, and its kit from --kit (1 when absent
// and not `kitRequired`); nullopt after the message, the exit code then being kExitUsage.
struct TeamKit {
    int team;
    int kit;
};
std::optional<TeamKit> Team_Kit_Args(const ParsedArgs& args, std::size_t teamAt, bool kitRequired);
// "Attenzione: <text>" on stderr.
void Warn(std::string_view text);
// Opens an existing image for the tool; gives kExitOk or the exit code after the message.
// A .cue names its data track's file, whose writes are then bound to the data track; `sheet`,
// when given, receives the sheet (or nothing for a plain image).
int Open_Checked(const std::string& path, Image& image, Access access,
                 std::optional<CueSheet>* sheet = nullptr);
// A decimal count of at most 18 digits; nullopt for anything else.
std::optional<std::uint64_t> Parse_Count(const std::string& text);
// A count of 1 to `most` given to `option` (`fallback` when absent); nullopt after the message.
std::optional<std::uint64_t> Count_Arg(const ParsedArgs& args, const std::string& option,
                                       const std::string& fallback, std::uint64_t most);
// --keep N and --no-journal of the commands that save; nullopt after the message.
std::optional<SaveOptions> Save_Options_Arg(const ParsedArgs& args);
// --keep and --no-journal, then the image opened for a save: kExitOk, or the exit code after
// the message.
int Open_To_Save(const ParsedArgs& args, Image& image, SaveOptions& options);
void Warn_If_Short(const Image& image, ImagePos lastPos);
std::string Join(const std::vector<std::string>& items, std::string_view separator);
// "none", or the numbers separated by blanks.
std::string Sector_List(const std::vector<std::uint64_t>& sectors);
// Saves a kit as the window's save does, refusing to grow a file too short for it.
int Save_Palette(const ParsedArgs& args, int team, int kit, const std::string& slotText,
                 const std::string& what = {});

} // namespace vt::cli
