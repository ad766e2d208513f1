#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/base58.hpp"

namespace tavro::sdk {

enum class Base58ParseFailure { WrongSize, Invalid };

// Parses the Base58 text of an N-byte value whose longest text is L
// characters: over-long text is WrongSize without decoding, then any decoding
// failure is Invalid, then a decoded length other than N is WrongSize.
template <std::size_t N, std::size_t L>
std::expected<std::array<std::uint8_t, N>, Base58ParseFailure> parse_base58_fixed(
    std::string_view text) {
  if (text.size() > L) {
    return std::unexpected(Base58ParseFailure::WrongSize);
  }
  std::array<std::uint8_t, N> bytes{};
  const auto length = core::base58_decode_into(text, bytes);
  if (!length) {
    return std::unexpected(Base58ParseFailure::Invalid);
  }
  if (*length != N) {
    return std::unexpected(Base58ParseFailure::WrongSize);
  }
  return bytes;
}

// Formats any value with a `to_string()` member as that text; a requested
// width, fill or alignment is ignored.
struct TextFormatter {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') {
      ++it;
    }
    return it;
  }
  template <class T>
  auto format(const T& value, fmt::format_context& ctx) const {
    const std::string text = value.to_string();
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};

}  // namespace tavro::sdk
