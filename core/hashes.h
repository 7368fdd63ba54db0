#pragma once
// The hashes collectors compare a dump by (CRC-32, MD5, SHA-1), computed side by side over one
// pass of reads.

#include "image.h"
#include "sector.h"
#include "status.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vt {

// Lower-case hex, as DAT files and the usual tools print them.
struct Hashes {
    std::string crc32; // 8 digits
    std::string md5;   // 32 digits
    std::string sha1;  // 40 digits
    bool operator==(const Hashes&) const = default;
};

// A stretch of the file to hash, as 0-based offset and length in bytes.
struct HashRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Puts other bytes over a block just read from the file at 0-based `offset` (the image as it
// was: OriginalImage::Overlay); nothing is written. A failure ends the hashing.
using ByteOverlay =
    std::function<Status(std::uint64_t offset, std::uint8_t* block, std::size_t count)>;

inline constexpr std::size_t kHashBlockBytes = 4 * 1024 * 1024; // bytes per read
inline constexpr std::size_t kHashBlocksInFlight = 4;           // read ahead while the hashes work

// One Hashes per range, in order, from one pass of reads over the open image (ranges may overlap
// and come in any order); the three hashes run on threads of their own. Memory: the blocks in
// flight. A range past the end of the file, a read error or `cancel` set gives a failure.
// `progress` hears of the bytes read, on the calling thread.
Result<std::vector<Hashes>> Hash_Ranges(const Image& image, std::span<const HashRange> ranges,
                                        const ByteOverlay* overlay = nullptr,
                                        const CancelFlag* cancel = nullptr,
                                        const Progress& progress = {});
// The whole open image.
Result<Hashes> Hash_Image(const Image& image, const ByteOverlay* overlay = nullptr,
                          const CancelFlag* cancel = nullptr);
// A file by its path, opened read-only (a CUE sheet, an audio track's file).
Result<Hashes> Hash_File(const std::string& path, const CancelFlag* cancel = nullptr);
// Bytes in memory.
Hashes Hash_Bytes(std::span<const std::uint8_t> bytes);

} // namespace vt
