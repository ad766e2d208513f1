/*
 * Rejects counts above kMax before the cast to 16 bits, so the written value is never truncated.
 */
#include "sdk/compact_u16.hpp"

#include "core/little_endian.hpp"

namespace tavro::sdk::compact_u16 {

std::expected<std::vector<std::uint8_t>, LengthError> encode(std::uint64_t count) {
  if (count > kMax) {
    return std::unexpected(LengthError{});
  }
  return core::encode_exact([&](auto& writer) { write(writer, static_cast<std::uint16_t>(count)); });
}

}  // namespace tavro::sdk::compact_u16
