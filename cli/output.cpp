#include "output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vt::cli {

namespace {

std::size_t Columns(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80; // not a UTF-8 continuation byte
    return n;
}

// Where the rest of a broken line starts: under the description of an indented option row,
// else under the line's text.
std::size_t Hanging_Indent(std::string_view line) {
    const std::size_t text = std::min(line.find_first_not_of(' '), line.size());
    if (text == 0)
        return 0;
    const std::size_t gap = line.find("  ", text);
    if (gap == std::string_view::npos)
        return text;
    return std::min(line.find_first_not_of(' ', gap), line.size());
}

} // namespace

std::string Wrapped_Line(std::string_view line, std::size_t hang, bool keepGroups,
                         std::size_t columns) {
    // The end of the word at `at`: the next blank, outside brackets when groups are kept.
    const auto word_end = [&](std::size_t at) {
        int depth = 0;
        for (; at < line.size(); ++at) {
            const char c = line[at];
            if (keepGroups && c == '[')
                ++depth;
            else if (keepGroups && c == ']' && depth > 0)
                --depth;
            else if (c == ' ' && depth == 0)
                break;
        }
        return at;
    };
    if (Columns(line) <= columns)
        return std::string(line);
    std::size_t at = std::min(line.find_first_not_of(' '), line.size());
    std::string out(line.substr(0, at));
    std::size_t used = at;
    bool started = false;   // a word stands on the current piece
    std::size_t blanks = 0; // as the line has them before the next word
    while (at < line.size()) {
        const std::size_t end = word_end(at);
        const std::string_view word = line.substr(at, end - at);
        if (started && used + blanks + Columns(word) > columns) {
            out += '\n' + std::string(hang, ' ');
            used = hang;
        } else {
            out += std::string(blanks, ' ');
            used += blanks;
        }
        out += word;
        used += Columns(word);
        started = true;
        at = std::min(line.find_first_not_of(' ', end), line.size());
        blanks = at - end;
    }
    return out;
}

std::string Wrapped(std::string_view text, std::size_t columns) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        out += Wrapped_Line(line, Hanging_Indent(line), false, columns);
        if (ended)
            out += '\n';
        start = end + 1;
    }
    return out;
}

int Fail(int code, std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    return code;
}

int Emit(std::string_view text) {
    errno = 0;
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
    if (written != text.size() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int err = errno;
        return Fail(kExitFailed, std::string("Impossibile scrivere l'uscita: ") +
                                     (err ? std::strerror(err) : "errore di scrittura"));
    }
    return kExitOk;
}

std::string Json_String(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", u);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

bool Progress_Wanted() {
    const char* ci = std::getenv("CI");
    return isatty(STDERR_FILENO) == 1 && !(ci && std::strcmp(ci, "true") == 0);
}

} // namespace

ProgressLine::ProgressLine(std::string label)
    : label_(std::move(label)), enabled_(Progress_Wanted()),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

ProgressLine::~ProgressLine() {
    if (shown_)
        std::fputc('\n', stderr);
}

void ProgressLine::Update(std::uint64_t done, std::uint64_t total) {
    if (!enabled_)
        return;
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    const bool finished = done >= total;
    if (finished_ || (!finished && shown_ && now - last_ < kProgressInterval))
        return;
    finished_ = finished;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double mbPerSecond = seconds > 0 ? static_cast<double>(done) / 1e6 / seconds : 0.0;
    const int percent = total ? static_cast<int>(done * 100 / total) : 100;
    std::fprintf(stderr, "\r%s %3d%%  %.1f MB/s ", label_.c_str(), percent, mbPerSecond);
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::Finish(std::uint64_t total) {
    Update(total, total);
}

} // namespace vt::cli
