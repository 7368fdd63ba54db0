#pragma once

#include "args.h"

namespace vt::cli {

// One function per command; each gives the process's exit code and has printed its output or
// its error. The positional count has been checked against the command table.
int Cmd_Teams(const ParsedArgs& args);
int Cmd_Palette(const ParsedArgs& args);
int Cmd_Set_Palette(const ParsedArgs& args);
int Cmd_Export(const ParsedArgs& args);
int Cmd_Import(const ParsedArgs& args);
int Cmd_Classes(const ParsedArgs& args);
int Cmd_Set_Classes(const ParsedArgs& args);
int Cmd_Sample(const ParsedArgs& args);
int Cmd_Verify(const ParsedArgs& args);
int Cmd_Repair(const ParsedArgs& args);
int Cmd_History(const ParsedArgs& args);
int Cmd_Undo(const ParsedArgs& args);
int Cmd_Redo(const ParsedArgs& args);
int Cmd_Make_Patch(const ParsedArgs& args);
int Cmd_Export_Patch(const ParsedArgs& args);
int Cmd_Apply_Patch(const ParsedArgs& args);
int Cmd_Export_All(const ParsedArgs& args);
int Cmd_Export_Palette(const ParsedArgs& args);
int Cmd_Import_Palette(const ParsedArgs& args);
int Cmd_Diff(const ParsedArgs& args);
int Cmd_Import_Teams(const ParsedArgs& args);
int Cmd_Restore(const ParsedArgs& args);
int Cmd_Patch_Info(const ParsedArgs& args);
int Cmd_Merge_Patches(const ParsedArgs& args);
// apply-patch with more than one patch.
int Apply_Several_Patches(const ParsedArgs& args);

} // namespace vt::cli
