#include "args.h"

#include <algorithm>

namespace vt::cli {

std::string ParsedArgs::value(std::string_view option, std::string fallback) const {
    auto it = options.find(option);
    return it == options.end() ? fallback : it->second;
}

std::vector<std::string> ParsedArgs::values(std::string_view option) const {
    auto it = repeated.find(option);
    return it == repeated.end() ? std::vector<std::string>() : it->second;
}

ParsedArgs Parse_Args(std::span<const std::string> args, std::span<const OptionSpec> options) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is an ordinary argument.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        auto known = std::find_if(options.begin(), options.end(),
                                  [&](const OptionSpec& o) { return o.name == name; });
        if (known == options.end()) {
            parsed.error = "Opzione sconosciuta: " + name;
            return parsed;
        }
        if (!known->takesValue) {
            if (eq != std::string::npos) {
                parsed.error = "L'opzione " + name + " non vuole un valore";
                return parsed;
            }
            parsed.options[name] = "";
        } else if (eq != std::string::npos) {
            parsed.options[name] = arg.substr(eq + 1);
            parsed.repeated[name].push_back(parsed.options[name]);
        } else if (i + 1 < args.size()) {
            parsed.options[name] = args[++i];
            parsed.repeated[name].push_back(parsed.options[name]);
        } else {
            parsed.error = "Manca il valore dell'opzione " + name;
            return parsed;
        }
    }
    return parsed;
}

bool Wants_Help(std::span<const std::string> args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

} // namespace vt::cli
