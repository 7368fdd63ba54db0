#include "cue.h"

#include "fileio.h"
#include "hextext.h"
#include "sector.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace vt {
namespace {

constexpr int kMaxTrack = 99;
constexpr int kMaxIndex = 99;
constexpr int kMaxMinutes = 999; // past 99 some writers go on counting

struct Mode_Size {
    std::string_view mode;
    std::size_t sectorSize; // bytes per sector in the file
};
constexpr std::array<Mode_Size, 10> kModes{{{"AUDIO", 2352},
                                            {"CDG", 2448},
                                            {"MODE1/2048", 2048},
                                            {"MODE1/2352", 2352},
                                            {"MODE2/2048", 2048},
                                            {"MODE2/2324", 2324},
                                            {"MODE2/2336", 2336},
                                            {"MODE2/2352", 2352},
                                            {"CDI/2336", 2336},
                                            {"CDI/2352", 2352}}};
// The data track modes whose files hold raw sectors, as the editor reads them.
constexpr std::array<std::string_view, 2> kRawDataModes{"MODE1/2352", "MODE2/2352"};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool Same_Ignoring_Case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The next word of `rest` (a quoted one without its quotes), taken off `rest`.
std::string_view Next_Word(std::string_view& rest) {
    rest = Trim_Space(rest);
    if (rest.empty())
        return {};
    if (rest.front() == '"') {
        const std::size_t close = rest.find('"', 1);
        const std::string_view word =
            rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
        rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
        return word;
    }
    std::size_t end = 0;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end])))
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

std::optional<int> Number(std::string_view text, int max) {
    int value = 0;
    const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || at != text.data() + text.size() || text.empty() || value < 0 ||
        value > max)
        return std::nullopt;
    return value;
}

// mm:ss:ff as frames.
std::optional<std::uint64_t> Frames(std::string_view text) {
    const std::size_t a = text.find(':');
    const std::size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    const auto mm = Number(text.substr(0, a), kMaxMinutes);
    const auto ss = Number(text.substr(a + 1, b - a - 1), kSecondsPerMinute - 1);
    const auto ff = Number(text.substr(b + 1), kFramesPerSecond - 1);
    if (!mm || !ss || !ff)
        return std::nullopt;
    return (std::uint64_t(*mm) * kSecondsPerMinute + std::uint64_t(*ss)) * kFramesPerSecond +
           std::uint64_t(*ff);
}

Status Line_Error(std::size_t line, const std::string& why) {
    return Status::Fail("riga " + std::to_string(line) + ": " + why);
}

// The resolved path of `name` in `folder` (canonical), or why it cannot be had.
Result<std::string> Resolve_In(const std::filesystem::path& folder, const std::string& cuePath,
                               std::string name) {
    namespace fs = std::filesystem;
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path relative(name);
    const auto outside = [&] {
        return Status::Fail("Il foglio CUE " + cuePath +
                            " rimanda a un file fuori dalla sua cartella: \"" + name + "\"");
    };
    if (name.empty() || relative.is_absolute() || relative.has_root_name())
        return outside();
    for (const fs::path& part : relative)
        if (part == "..")
            return outside();
    std::error_code ec;
    fs::path candidate = folder / relative;
    if (!fs::exists(candidate, ec)) {
        // Sheets made on systems that ignore case often name files in another case.
        const fs::path dir = candidate.parent_path();
        const std::string last = candidate.filename().string();
        std::string found;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (Same_Ignoring_Case(it->path().filename().string(), last)) {
                if (!found.empty())
                    return Status::Fail("Il foglio CUE " + cuePath + " rimanda a \"" + name +
                                        "\", che corrisponde a più file con maiuscole diverse");
                found = it->path().filename().string();
            }
        if (found.empty())
            return Status::Fail("Il foglio CUE " + cuePath + " rimanda a un file che non c'è: \"" +
                                name + "\"");
        candidate = dir / found;
    }
    const fs::path real = fs::canonical(candidate, ec);
    if (ec)
        return Status::Fail("Impossibile leggere \"" + name + "\" del foglio CUE " + cuePath +
                            ": " + ec.message());
    const std::string inside = folder.string() + "/";
    if (real.string().compare(0, inside.size(), inside) != 0)
        return outside();
    return real.string();
}

} // namespace

bool Is_Cue_Path(std::string_view path) {
    return path.size() > 4 && Same_Ignoring_Case(path.substr(path.size() - 4), ".cue");
}

Result<CueSheet> Parse_Cue(std::string_view text) {
    if (text.size() > kMaxCueBytes)
        return Status::Fail("foglio CUE troppo grande");
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    CueSheet sheet;
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t eol = text.find('\n');
        std::string_view rest = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (rest.find('\0') != std::string_view::npos)
            return Line_Error(lineNo, "byte nullo: non è testo");
        const std::string command = Upper(Next_Word(rest));
        if (command == "FILE") {
            if (sheet.files.size() >= kMaxTrack)
                return Line_Error(lineNo, "troppi FILE");
            rest = Trim_Space(rest);
            CueFile file;
            if (!rest.empty() && rest.front() == '"') {
                file.name = std::string(Next_Word(rest));
                file.type = Upper(Next_Word(rest));
            } else {
                // An unquoted name may hold blanks: the type is the last word.
                const std::size_t cut = rest.find_last_of(" \t");
                if (cut == std::string_view::npos)
                    return Line_Error(lineNo, "FILE senza tipo");
                file.name = std::string(Trim_Space(rest.substr(0, cut)));
                file.type = Upper(Trim_Space(rest.substr(cut)));
            }
            if (file.name.empty() || file.type.empty())
                return Line_Error(lineNo, "FILE senza nome o senza tipo");
            sheet.files.push_back(std::move(file));
        } else if (command == "TRACK") {
            if (sheet.files.empty())
                return Line_Error(lineNo, "TRACK prima di FILE");
            const auto number = Number(Next_Word(rest), kMaxTrack);
            const std::string mode = Upper(Next_Word(rest));
            if (!number || *number == 0)
                return Line_Error(lineNo, "numero di traccia non valido");
            if (!sheet.tracks.empty() && *number <= sheet.tracks.back().number)
                return Line_Error(lineNo, "tracce fuori ordine");
            const auto known = std::find_if(kModes.begin(), kModes.end(),
                                            [&](const Mode_Size& m) { return m.mode == mode; });
            if (known == kModes.end())
                return Line_Error(lineNo, "modo di traccia sconosciuto \"" + mode + "\"");
            if (!sheet.tracks.empty() && sheet.tracks.back().index1 == UINT64_MAX)
                return Line_Error(lineNo, "la traccia precedente non ha INDEX 01");
            CueTrack track;
            track.number = *number;
            track.mode = mode;
            track.sectorSize = known->sectorSize;
            track.file = sheet.files.size() - 1;
            track.index1 = UINT64_MAX; // until its INDEX 01
            sheet.tracks.push_back(std::move(track));
        } else if (command == "INDEX" || command == "PREGAP") {
            if (sheet.tracks.empty())
                return Line_Error(lineNo, command + " fuori da una traccia");
            CueTrack& track = sheet.tracks.back();
            std::optional<int> index = 1;
            if (command == "INDEX")
                index = Number(Next_Word(rest), kMaxIndex);
            const auto frames = Frames(Next_Word(rest));
            if (!index || !frames)
                return Line_Error(lineNo, command + " non valido");
            if (command == "PREGAP")
                track.pregap = *frames;
            else if (track.file != sheet.files.size() - 1)
                return Line_Error(lineNo, "INDEX in un altro FILE della sua traccia");
            else if (*index == 0)
                track.index0 = *frames;
            else if (*index == 1)
                track.index1 = *frames;
        }
        // Other commands (REM, TITLE, PERFORMER, FLAGS, ISRC, POSTGAP, CATALOG, ...) say
        // nothing about where the bytes are.
    }
    if (sheet.tracks.empty())
        return Status::Fail("nessuna traccia");
    for (const CueTrack& t : sheet.tracks) {
        if (t.index1 == UINT64_MAX)
            return Status::Fail("la traccia " + std::to_string(t.number) + " non ha INDEX 01");
        if (t.index0 && *t.index0 > t.index1)
            return Status::Fail("la traccia " + std::to_string(t.number) +
                                " ha INDEX 00 dopo INDEX 01");
    }
    return sheet;
}

Result<CueSheet> Read_Cue(const std::string& path) {
    namespace fs = std::filesystem;
    const auto cannot = [&](int error) {
        return Status::Fail("Impossibile leggere il foglio CUE " + path + ": " +
                            System_Text(error));
    };
    const InputFile in = Open_Input(path);
    if (in.fault == InputFile::Fault::NotAFile)
        return Status::Fail("Il foglio CUE " + path + " non è un file regolare");
    if (in.fault != InputFile::Fault::None)
        return cannot(in.error);
    if (in.size > kMaxCueBytes)
        return Status::Fail("Il file " + path + " non è un foglio CUE: troppo grande");
    std::string text(std::size_t(in.size) + 1, '\0');
    const std::int64_t got = Read_At(in.fd.get(), text.data(), text.size(), 0);
    if (got < 0)
        return cannot(errno);
    if (std::uint64_t(got) > kMaxCueBytes)
        return Status::Fail("Il file " + path + " non è un foglio CUE: troppo grande");
    text.resize(std::size_t(got));
    auto parsed = Parse_Cue(text);
    if (!parsed)
        return Status::Fail("Il file " + path + " non è un foglio CUE valido (" + parsed.error() +
                            ")");
    CueSheet sheet = std::move(parsed).value();
    std::error_code ec;
    const fs::path folder = fs::canonical(fs::absolute(path, ec).parent_path(), ec);
    if (ec)
        return Status::Fail("Impossibile leggere la cartella del foglio CUE " + path + ": " +
                            ec.message());
    sheet.path = path;

    for (CueFile& file : sheet.files) {
        auto resolved = Resolve_In(folder, path, file.name);
        if (!resolved)
            return resolved.status();
        file.path = *resolved;
        struct stat fst {};
        if (::stat(file.path.c_str(), &fst) != 0)
            return Status::Fail("Impossibile leggere \"" + file.name + "\" del foglio CUE " + path +
                                ": " + System_Text(errno));
        if (!S_ISREG(fst.st_mode))
            return Status::Fail("\"" + file.name + "\" del foglio CUE " + path +
                                " non è un file regolare");
        file.size = std::uint64_t(fst.st_size);
    }

    const auto data = std::find_if(sheet.tracks.begin(), sheet.tracks.end(),
                                   [](const CueTrack& t) { return !t.audio(); });
    if (data == sheet.tracks.end())
        return Status::Fail("Il foglio CUE " + path + " non ha una traccia dati");
    sheet.dataTrack = std::size_t(data - sheet.tracks.begin());
    const CueFile& dataFile = sheet.files[data->file];
    const std::string which =
        "La traccia dati " + std::to_string(data->number) + " del foglio CUE " + path;
    if (dataFile.type != "BINARY")
        return Status::Fail(which + " è in un file " + dataFile.type +
                            ", che è per l'audio: serve un file BINARY");
    if (std::find(kRawDataModes.begin(), kRawDataModes.end(), data->mode) == kRawDataModes.end())
        return Status::Fail(which + " è " + data->mode +
                            ": servono settori grezzi da 2352 byte (MODE1/2352 o MODE2/2352)");
    if (dataFile.size % kSectorSize != 0)
        return Status::Fail("Il file \"" + dataFile.name + "\" della traccia dati non è fatto di " +
                            "settori interi da 2352 byte (" + std::to_string(dataFile.size) +
                            " byte)");

    // Each track runs from its INDEX 00 (or 01) to the next track's start in the same file.
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        CueTrack& t = sheet.tracks[i];
        const std::uint64_t start = t.index0.value_or(t.index1);
        if (i == 0 || sheet.tracks[i - 1].file != t.file) {
            t.offset = start * t.sectorSize;
        } else {
            const CueTrack& prev = sheet.tracks[i - 1];
            const std::uint64_t prevStart = prev.index0.value_or(prev.index1);
            if (start < prevStart)
                return Status::Fail("Il foglio CUE " + path + " pone la traccia " +
                                    std::to_string(t.number) + " prima della precedente");
            t.offset = prev.offset + (start - prevStart) * prev.sectorSize;
        }
        if (t.offset > sheet.files[t.file].size)
            return Status::Fail("Il foglio CUE " + path + " pone la traccia " +
                                std::to_string(t.number) + " oltre la fine di \"" +
                                sheet.files[t.file].name + "\"");
        if (i > 0 && sheet.tracks[i - 1].file == t.file)
            sheet.tracks[i - 1].length = t.offset - sheet.tracks[i - 1].offset;
        t.length = sheet.files[t.file].size - t.offset;
    }
    return sheet;
}

Result<ImageTarget> Resolve_Image_Path(const std::string& path) {
    if (!Is_Cue_Path(path))
        return ImageTarget{path, std::nullopt};
    auto sheet = Read_Cue(path);
    if (!sheet)
        return sheet.status();
    ImageTarget target;
    target.path = sheet->dataFile().path;
    target.cue = std::move(sheet).value();
    return target;
}

} // namespace vt
