#pragma once
// What the PPF reader, writer and patch maker share; not for other callers.

#include "image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {
enum class PpfImageType;
}

namespace vt::ppf {

inline constexpr std::string_view kDizBegin = "@BEGIN_FILE_ID.DIZ";
inline constexpr std::string_view kDizEnd = "@END_FILE_ID.DIZ";
inline constexpr int kDizLengthBytes2 = 4; // 2.0 FILE_ID.DIZ length field
inline constexpr int kDizLengthBytes3 = 2; // 3.0 FILE_ID.DIZ length field

std::string N(std::uint64_t n);

// The 3.0 header with its block check when there is one.
Bytes Ppf3_Header(std::string_view description, PpfImageType type,
                  const std::optional<Bytes>& block, bool undo);
void Put_Record(Bytes& out, std::uint64_t offset, std::span<const std::uint8_t> data,
                std::span<const std::uint8_t> undo, bool withUndo);
// A record's bytes can end like a FILE_ID.DIZ trailer; an empty FILE_ID.DIZ after them keeps
// the patch readable.
bool Ends_Like_Diz_Trailer(std::span<const std::uint8_t> tail);
void Put_Diz(Bytes& out, std::string_view text);

} // namespace vt::ppf
