#pragma once
// Logiqx XML DAT files (what Redump publishes): the roms of every <game> and <machine>, and which
// of them a dump matches.

#include "hashes.h"
#include "status.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt {

struct DatRom {
    std::string game; // the <game> or <machine> name
    std::string name; // the rom's name
    std::optional<std::uint64_t> size;
    // Lower-case hex; empty when the DAT gives none or one that is not hex of the right length.
    std::string crc32, md5, sha1;
};

struct Dat {
    std::string name; // the header's <name>, or ""
    std::vector<DatRom> roms;
};

inline constexpr std::uint64_t kMaxDatBytes = 256ull * 1024 * 1024; // larger files are refused
inline constexpr std::size_t kMaxDatText = 4096;                    // bytes of a name or value kept

// Parses a DAT from memory. No DTD is processed and no entity may be declared; a document that is
// not a <datafile> or is not well-formed XML is a failure that says where.
Result<Dat> Parse_Dat(std::span<const std::uint8_t> xml);
// Reads and parses the DAT at `path`, in pieces; the message tells a file that cannot be read
// from one that is not a DAT.
Result<Dat> Read_Dat(const std::string& path);

// Every rom whose size and SHA-1, or CRC-32 and MD5, are those given.
std::vector<const DatRom*> Match_Dat(const Dat& dat, std::uint64_t size, const Hashes& hashes);
// "dat: GAME (ROM)" for each match, or "dat: nessuna corrispondenza"; one line each.
std::vector<std::string> Dat_Lines(std::span<const DatRom* const> matches);

} // namespace vt
