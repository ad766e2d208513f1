#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sdk {

// The length prefix of every list in a message or transaction: a value up to
// 65535 in one to three bytes, seven bits per byte, least significant group
// first, the top bit set on every byte but the last.
//
//   0 -> 00   127 -> 7F   128 -> 80 01   16383 -> FF 7F   16384 -> 80 80 01   65535 -> FF FF 03
namespace compact_u16 {

inline constexpr std::size_t kMax = 0xFFFF;

// The writer's one failure: a count that the prefix cannot hold.
struct LengthError {
  std::string_view to_string() const noexcept { return "length larger than u16"; }
  friend bool operator==(const LengthError&, const LengthError&) = default;
};

constexpr bool fits(std::size_t count) noexcept { return count <= kMax; }

// Writes `value` to any writer of core/little_endian.hpp's interface.
template <class Writer>
void write(Writer& writer, std::uint16_t value) {
  unsigned rest = value;
  while (rest >= 0x80) {
    writer.u8(static_cast<std::uint8_t>((rest & 0x7F) | 0x80));
    rest >>= 7;
  }
  writer.u8(static_cast<std::uint8_t>(rest));
}

// The prefix bytes of `count`, or the error for a count above 65535.
std::expected<std::vector<std::uint8_t>, LengthError> encode(std::uint64_t count);

}  // namespace compact_u16
}  // namespace tavro::sdk
