#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vt::cli {

struct OptionSpec {
    std::string_view name; // "--kit"
    bool takesValue = false;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options; // a flag maps to ""; the last value
    std::map<std::string, std::vector<std::string>, std::less<>> repeated; // every value, in order
    std::string error; // set when the arguments cannot be parsed

    bool has(std::string_view option) const { return options.find(option) != options.end(); }
    // The option's value, or `fallback` when it was not given.
    std::string value(std::string_view option, std::string fallback = {}) const;
    // Every value an option that may be given more than once was given, in order.
    std::vector<std::string> values(std::string_view option) const;
};

// Options may stand anywhere among the positional arguments, as "--kit 2" or "--kit=2";
// "--" ends the options. Unknown options and missing values are reported in `error`.
ParsedArgs Parse_Args(std::span<const std::string> args, std::span<const OptionSpec> options);

// True when the arguments ask for help ("--help" or "-h" before any "--").
bool Wants_Help(std::span<const std::string> args);

} // namespace vt::cli
