#include "dat.h"

#include "fileio.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

namespace vt {
namespace {

constexpr std::size_t kReadPiece = 64 * 1024; // bytes given to the parser at a time
constexpr std::size_t kMaxRoms = 1024 * 1024; // roms kept; more is no DAT we know
// Text kept for all roms: a game's name is copied into each of its roms, so a small file could
// otherwise ask for far more memory than its size.
constexpr std::size_t kMaxKeptText = 128 * 1024 * 1024; // bytes
constexpr int kMaxDepth = 64;                           // element nesting allowed

// Lower-case hex of exactly `digits` digits, or "".
std::string Hex_Field(const char* value, std::size_t digits) {
    std::string out(value);
    if (out.size() != digits)
        return {};
    for (char& c : out) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Bounded(const char* text) {
    return std::string(text, strnlen(text, kMaxDatText));
}

struct Parse_State {
    XML_Parser parser = nullptr;
    Dat dat;
    int depth = 0;
    bool rootSeen = false;
    std::string game; // of the <game> or <machine> open, or none
    int gameDepth = -1;
    bool inHeader = false;
    bool inHeaderName = false;
    std::size_t keptText = 0;
    std::string error; // set by a handler that stopped the parser

    void Stop(std::string why) {
        if (error.empty())
            error = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
};

const char* Attribute(const XML_Char** attrs, const char* name) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0)
            return attrs[i + 1];
    return nullptr;
}

void XMLCALL On_Start(void* data, const XML_Char* element, const XML_Char** attrs) {
    auto& s = *static_cast<Parse_State*>(data);
    if (++s.depth > kMaxDepth)
        return s.Stop("elementi annidati troppo a fondo");
    if (s.depth == 1) {
        if (std::strcmp(element, "datafile") != 0)
            return s.Stop("l'elemento principale è <" + Bounded(element) + ">, non <datafile>");
        s.rootSeen = true;
        return;
    }
    if (s.depth == 2 && std::strcmp(element, "header") == 0)
        s.inHeader = true;
    if (s.depth == 3 && s.inHeader && std::strcmp(element, "name") == 0)
        s.inHeaderName = true;
    if (s.depth == 2 &&
        (std::strcmp(element, "game") == 0 || std::strcmp(element, "machine") == 0)) {
        const char* name = Attribute(attrs, "name");
        s.game = name ? Bounded(name) : std::string();
        s.gameDepth = s.depth;
        return;
    }
    if (s.gameDepth < 0 || std::strcmp(element, "rom") != 0)
        return;
    if (s.dat.roms.size() >= kMaxRoms)
        return s.Stop("troppe voci rom");
    DatRom rom;
    rom.game = s.game;
    if (const char* name = Attribute(attrs, "name"))
        rom.name = Bounded(name);
    if (const char* size = Attribute(attrs, "size")) {
        std::uint64_t value = 0;
        const char* end = size + std::strlen(size);
        const auto [at, ec] = std::from_chars(size, end, value);
        if (ec == std::errc() && at == end && at != size)
            rom.size = value;
    }
    if (const char* crc = Attribute(attrs, "crc"))
        rom.crc32 = Hex_Field(crc, 8);
    if (const char* md5 = Attribute(attrs, "md5"))
        rom.md5 = Hex_Field(md5, 32);
    if (const char* sha1 = Attribute(attrs, "sha1"))
        rom.sha1 = Hex_Field(sha1, 40);
    s.keptText += rom.game.size() + rom.name.size();
    if (s.keptText > kMaxKeptText)
        return s.Stop("troppo testo nelle voci rom");
    s.dat.roms.push_back(std::move(rom));
}

void XMLCALL On_End(void* data, const XML_Char*) {
    auto& s = *static_cast<Parse_State*>(data);
    if (s.depth == s.gameDepth) {
        s.gameDepth = -1;
        s.game.clear();
    }
    s.inHeaderName = false;
    if (s.depth == 2)
        s.inHeader = false;
    --s.depth;
}

void XMLCALL On_Text(void* data, const XML_Char* text, int length) {
    auto& s = *static_cast<Parse_State*>(data);
    if (s.inHeaderName && s.dat.name.size() < kMaxDatText)
        s.dat.name.append(
            text, std::min<std::size_t>(std::size_t(length), kMaxDatText - s.dat.name.size()));
}

// Entities are how an XML file grows without bound or reaches outside; a DAT needs none.
void XMLCALL On_Entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<Parse_State*>(data)->Stop("dichiara entità, che un file DAT non usa");
}

int XMLCALL On_External(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char*,
                        const XML_Char*) {
    auto& s = *static_cast<Parse_State*>(XML_GetUserData(parser));
    if (s.error.empty())
        s.error = "rimanda a un'entità esterna, che non viene letta";
    return XML_STATUS_ERROR;
}

struct Parser_Free {
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

class Dat_Parser {
  public:
    Dat_Parser() : parser_(XML_ParserCreate(nullptr)) {
        if (!parser_)
            return;
        state_.parser = parser_.get();
        XML_SetUserData(parser_.get(), &state_);
        XML_SetElementHandler(parser_.get(), On_Start, On_End);
        XML_SetCharacterDataHandler(parser_.get(), On_Text);
        XML_SetEntityDeclHandler(parser_.get(), On_Entity);
        XML_SetExternalEntityRefHandler(parser_.get(), On_External);
        XML_SetParamEntityParsing(parser_.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    }
    bool ready() const { return parser_ != nullptr; }

    // False once the document is found wrong; error() says why.
    bool Feed(const std::uint8_t* bytes, std::size_t count, bool last) {
        if (XML_Parse(parser_.get(), reinterpret_cast<const char*>(bytes), int(count),
                      last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return true;
        Note_Error();
        return false;
    }
    Result<Dat> Finish() {
        if (!error_.empty())
            return Status::Fail(error_);
        if (!state_.rootSeen)
            return Status::Fail("non è un file DAT (manca <datafile>)");
        return std::move(state_.dat);
    }

  private:
    void Note_Error() {
        const std::string where =
            "riga " + std::to_string(XML_GetCurrentLineNumber(parser_.get())) + ", colonna " +
            std::to_string(XML_GetCurrentColumnNumber(parser_.get()));
        const std::string why = !state_.error.empty()
                                    ? state_.error
                                    : std::string(XML_ErrorString(XML_GetErrorCode(parser_.get())));
        error_ = "non è un file DAT valido (" + where + ": " + why + ")";
    }

    std::unique_ptr<XML_ParserStruct, Parser_Free> parser_;
    Parse_State state_;
    std::string error_;
};

} // namespace

Result<Dat> Parse_Dat(std::span<const std::uint8_t> xml) {
    Dat_Parser parser;
    if (!parser.ready())
        return Status::Fail("Memoria insufficiente per leggere il file DAT");
    if (xml.size() > kMaxDatBytes)
        return Status::Fail("File DAT troppo grande");
    // Pieces, as a file is read, so that a document is judged the same either way.
    std::size_t at = 0;
    do {
        const std::size_t count = std::min(kReadPiece, xml.size() - at);
        if (!parser.Feed(xml.data() + at, count, at + count == xml.size()))
            break;
        at += count;
    } while (at < xml.size());
    return parser.Finish();
}

Result<Dat> Read_Dat(const std::string& path) {
    const auto cannot = [&](int error) {
        return Status::Fail("Impossibile leggere il file DAT " + path + ": " + System_Text(error));
    };
    const InputFile in = Open_Input(path);
    if (in.fault == InputFile::Fault::NotAFile)
        return Status::Fail("Il file DAT " + path + " non è un file regolare");
    if (in.fault != InputFile::Fault::None)
        return cannot(in.error);
    if (in.size > kMaxDatBytes)
        return Status::Fail("Il file DAT " + path + " è troppo grande (oltre " +
                            std::to_string(kMaxDatBytes / (1024 * 1024)) + " MiB)");
    Dat_Parser parser;
    if (!parser.ready())
        return Status::Fail("Memoria insufficiente per leggere il file DAT");
    std::vector<std::uint8_t> piece(kReadPiece);
    std::uint64_t total = 0;
    for (;;) {
        const std::int64_t got = Read_At(in.fd.get(), piece.data(), piece.size(), total);
        if (got < 0)
            return cannot(errno);
        total += std::uint64_t(got);
        if (total > kMaxDatBytes)
            return Status::Fail("Il file DAT " + path + " è troppo grande");
        const bool last = got == 0;
        if (!parser.Feed(piece.data(), std::size_t(got), last))
            break;
        if (last)
            break;
    }
    auto dat = parser.Finish();
    if (!dat)
        return Status::Fail("Il file " + path + " " + dat.error());
    return dat;
}

std::vector<const DatRom*> Match_Dat(const Dat& dat, std::uint64_t size, const Hashes& hashes) {
    std::vector<const DatRom*> out;
    for (const DatRom& rom : dat.roms) {
        const bool bySha1 = rom.size == size && !rom.sha1.empty() && rom.sha1 == hashes.sha1;
        const bool byCrcMd5 = !rom.crc32.empty() && !rom.md5.empty() && rom.crc32 == hashes.crc32 &&
                              rom.md5 == hashes.md5;
        if (bySha1 || byCrcMd5)
            out.push_back(&rom);
    }
    return out;
}

std::vector<std::string> Dat_Lines(std::span<const DatRom* const> matches) {
    if (matches.empty())
        return {"dat: nessuna corrispondenza"};
    std::vector<std::string> lines;
    for (const DatRom* rom : matches)
        lines.push_back("dat: " + rom->game + " (" + rom->name + ")");
    return lines;
}

} // namespace vt
