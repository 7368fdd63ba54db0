#include "kitfile.h"

#include "colour.h"
#include "fileio.h"
#include "hextext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace vt {

namespace {

constexpr std::string_view kNamePrefix = "PS_";
constexpr std::string_view kNameSuffix = ".ADD";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kReplacement = '_';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr std::size_t kReadBlock = 64 * 1024; // bytes per read
constexpr std::size_t kKeptLine = 2 * kKitLineKeep;
constexpr std::size_t kTailSlack = 4096; // characters a long line's tail may grow before trimming

bool Unsafe_In_Name(char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || u < kFirstPrintable || u == kDelete;
}

// The line being read: its first 60 characters and, for a long line, only its last ones.
class LineKeeper {
  public:
    void Append(const char* data, std::size_t n) {
        const std::size_t toHead = std::min(n, kKitLineKeep - head_.size());
        head_.append(data, toHead);
        tail_.append(data + toHead, n - toHead);
        if (tail_.size() > kKitLineKeep + kTailSlack)
            tail_.erase(0, tail_.size() - kKitLineKeep);
        length_ += n;
    }
    std::string Take() {
        std::string line = head_;
        if (length_ > kKeptLine)
            line.append(tail_, tail_.size() - kKitLineKeep);
        else
            line += tail_;
        head_.clear();
        tail_.clear();
        length_ = 0;
        return line;
    }

  private:
    std::string head_;
    std::string tail_;
    std::size_t length_ = 0;
};

} // namespace

Result<std::string> Kit_File_Name(std::string_view nameText) {
    if (nameText.empty())
        return Status::Fail("Il nome della squadra è vuoto: impossibile dare un nome al file");
    if (nameText.find_first_not_of('.') == std::string_view::npos)
        return Status::Fail("Il nome della squadra \"" + std::string(nameText) +
                            "\" non può dare un nome al file");
    std::string name(nameText);
    std::replace_if(name.begin(), name.end(), Unsafe_In_Name, kReplacement);
    return std::string(kNamePrefix) + name + std::string(kNameSuffix);
}

Result<std::optional<std::string>> Read_Kit_File(const std::string& path) {
    const InputFile in = Open_Input(path);
    if (in.fault == InputFile::Fault::CannotOpen)
        return System_Failure("Impossibile aprire il file " + Quoted(path), in.error);
    if (in.fault != InputFile::Fault::None)
        return Status::Fail("Impossibile aprire " + Quoted(path) + ": non è un file");
    const Fd& fd = in.fd;

    LineKeeper current;
    bool inLine = false; // characters read since the last line end
    std::optional<std::string> last;
    bool afterCr = false; // an LF right after a CR belongs to the same line end
    std::string buffer(kReadBlock, '\0');
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return System_Failure("Lettura non riuscita del file " + Quoted(path), errno);
        if (n == 0)
            break;
        const char* p = buffer.data();
        const char* const end = p + n;
        while (p < end) {
            const char* stop = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
            if (stop > p) {
                current.Append(p, static_cast<std::size_t>(stop - p));
                inLine = true;
                afterCr = false;
            }
            if (stop == end)
                break;
            if (!(*stop == '\n' && afterCr)) {
                last = current.Take();
                inLine = false;
            }
            afterCr = *stop == '\r';
            p = stop + 1;
        }
    }
    if (inLine)
        last = current.Take();
    return last;
}

KitTexts Split_Kit_Line(std::string_view line) {
    const std::size_t keep = std::min<std::size_t>(line.size(), kKitLineKeep);
    return {std::string(line.substr(0, keep)), std::string(line.substr(line.size() - keep))};
}

std::optional<std::array<std::string, 15>> Fill_Slot_Texts(std::string kitText) {
    std::array<std::string, 15> captions;
    for (std::string& caption : captions) {
        if (kitText.empty())
            return std::nullopt;
        caption = kitText.substr(0, kColourDigits); // a caption is one colour text
        kitText.erase(0, std::min<std::size_t>(kColourDigits, kitText.size()));
        kitText = std::string(Trim_Blanks(kitText));
    }
    return captions;
}

std::optional<std::array<std::string, 15>> Kit_File_Colours(std::string kitText) {
    auto captions = Fill_Slot_Texts(std::move(kitText));
    if (captions && !std::all_of(captions->begin(), captions->end(), Is_Colour_Text))
        return std::nullopt;
    return captions;
}

Status Write_Kit_File(const std::string& path, std::string_view kitsText,
                      std::span<const KeptFile> kept) {
    std::string content(kitsText);
    content += kLineEnd;
    return Write_File_Safely(path, Existing::Replace, kept, [&content](int fd) {
        return Write_All(fd, content.data(), content.size());
    });
}

} // namespace vt
