#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace vt::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1, // the operation failed: I/O, a wrong kit file, damaged sectors
    kExitUsage = 2,  // unknown command or team, bad argument, a clash
};

// Writes one line (a line end is added) to stderr and gives `code`.
int Fail(int code, std::string_view message);
// Writes `text` to stdout and flushes; a failed write is reported and gives kExitFailed.
int Emit(std::string_view text);

inline constexpr std::size_t kHelpColumns = 80;

// `text` with each line longer than `columns` characters (UTF-8 counted as characters) broken at
// blanks; the rest of a broken line starts under its text: after the leading blanks, or for an
// indented "  --option VALUE  what it does" row under what it does.
std::string Wrapped(std::string_view text, std::size_t columns = kHelpColumns);
// One line broken as Wrapped does, each further piece starting `hang` blanks in. With
// `keepGroups`, a bracketed "[--option VALUE]" is never broken (synopses).
std::string Wrapped_Line(std::string_view line, std::size_t hang, bool keepGroups = false,
                         std::size_t columns = kHelpColumns);

// JSON string literal of `text`: quoted, with quote, backslash and control characters escaped.
// Other bytes pass unchanged, so UTF-8 stays UTF-8.
std::string Json_String(std::string_view text);

// Progress line on stderr ("verifica  42%  812.3 MB/s"), only when stderr is a terminal and CI is
// not "true". Safe to call from several threads.
class ProgressLine {
  public:
    explicit ProgressLine(std::string label);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::uint64_t done, std::uint64_t total);
    // Shows the line at 100% once the work is over, whatever the last report said.
    void Finish(std::uint64_t total);
    bool enabled() const { return enabled_; }

  private:
    std::string label_;
    bool enabled_ = false;
    bool shown_ = false;
    bool finished_ = false;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

} // namespace vt::cli
