#pragma once
// What the journal file's sources share: its layout, checksums and reads in pieces; not for
// other callers.

#include "alignedbuffer.h"
#include "byteorder.h"
#include "journalfile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

namespace vt::journal {

inline constexpr std::array<char, 8> kMagicV1{'V', 'T', 'J', 'R', 'N', 'L', '0', '1'};
inline constexpr std::array<char, 8> kMagicV2{'V', 'T', 'J', 'R', 'N', 'L', '0', '2'};
inline constexpr std::size_t kHeaderBytes = 64;
inline constexpr std::size_t kHeaderChecked = 32; // bytes the header's checksum covers
inline constexpr std::size_t kGroupAt = 40;
inline constexpr std::size_t kGroupCheckAt = 60;
inline constexpr std::uint32_t kHeadMagicV1 = 0x31525456; // "VTR1"
inline constexpr std::uint32_t kTailMagicV1 = 0x45525456; // "VTRE"
inline constexpr std::uint32_t kHeadMagicV2 = 0x32525456; // "VTR2"
inline constexpr std::uint32_t kTailMagicV2 = 0x32455456; // "VTE2"
inline constexpr std::size_t kHeadV1 = 12;
inline constexpr std::size_t kTailV1 = 12;
inline constexpr std::size_t kHeadV2 = 16;
inline constexpr std::size_t kTailV2 = 32;
inline constexpr std::size_t kStateOffset = 4; // into a VTR2 head
inline constexpr std::size_t kStateOffsetV1 = 8;
inline constexpr std::uint64_t kUnknownLength = ~std::uint64_t(0);
inline constexpr std::uint64_t kMaxPayloadV1 = std::uint64_t(1) << 31;
inline constexpr std::uint64_t kMaxIndex = std::uint64_t(64) << 20; // 4 million stretches
inline constexpr std::size_t kIndexFixed = 8 + 8 + 1 + 4 + 2 + 8; // without the what and stretches
inline constexpr std::size_t kPiece = std::size_t(4) << 20;       // journal bytes read at once

// The EDC of CD sectors (old records and the header), continued over pieces.
std::uint32_t Edc_Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
std::uint32_t Edc_Of(std::span<const std::uint8_t> bytes);
// zlib's CRC-32, continued, over any count.
std::uint32_t Crc_Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count);
// pwrite(2) of all `count` bytes at `offset` of the journal at `path`, retried.
Status Write_All_At(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset,
                    const std::string& path);
Status Write_All_At(int fd, const Bytes& bytes, std::uint64_t offset, const std::string& path);
// The header as it is written, VTJRNL01 or VTJRNL02.
Bytes Header_Bytes(bool v1, std::uint64_t imageSize, std::uint64_t firstId,
                   std::uint64_t baseLength, const std::optional<Group>& group);

// Reads a stretch of the journal front to back in bounded pieces, with the EDC of what it read.
class Sequence {
  public:
    Sequence(File& file, std::uint64_t at, std::uint64_t end) : file_(file), at_(at), end_(end) {}
    bool U(int n, std::uint64_t& value) {
        std::uint8_t bytes[8];
        if (!Take(bytes, std::size_t(n)))
            return false;
        value = Load_Le(bytes, n);
        return true;
    }
    bool Take(std::uint8_t* into, std::size_t n) {
        while (n > 0) {
            if (!Fill())
                return false;
            const std::size_t k = std::min(n, filled_ - used_);
            std::memcpy(into, buffer_.data() + used_, k);
            Consume(k);
            into += k;
            n -= k;
        }
        return true;
    }
    bool Skip(std::uint64_t n) {
        while (n > 0) {
            if (!Fill())
                return false;
            const std::size_t k = std::size_t(std::min<std::uint64_t>(n, filled_ - used_));
            Consume(k);
            n -= k;
        }
        return true;
    }
    std::uint64_t position() const { return at_ - (filled_ - used_); }
    std::uint32_t edc() const { return edc_; }
    const Status& failure() const { return failure_; }

  private:
    bool Fill() {
        if (used_ < filled_)
            return true;
        if (at_ >= end_ || !failure_)
            return false;
        if (buffer_.size() == 0)
            buffer_ = AlignedBuffer(std::size_t(std::min<std::uint64_t>(kPiece, end_ - at_)));
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kPiece, end_ - at_));
        if (Status read = file_.Read_At(at_, buffer_.data(), n); !read) {
            failure_ = read;
            return false;
        }
        at_ += n;
        used_ = 0;
        filled_ = n;
        return true;
    }
    void Consume(std::size_t k) {
        edc_ = Edc_Update(edc_, buffer_.data() + used_, k);
        used_ += k;
    }
    File& file_;
    std::uint64_t at_;
    std::uint64_t end_;
    AlignedBuffer buffer_;
    std::size_t used_ = 0;
    std::size_t filled_ = 0;
    std::uint32_t edc_ = 0;
    Status failure_ = Status::Ok();
};

} // namespace vt::journal
