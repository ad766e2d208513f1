/*
 * Converts bytes to lowercase hex text, two digits per byte with the high nibble first, and reads
 * such text back into bytes.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavro::sdk::testing {

inline std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

inline std::vector<std::uint8_t> unhex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  // Digits up to '9' map to 0–9, and letters from 'a' map to 10–15.
  const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
  }
  return bytes;
}

}  // namespace tavro::sdk::testing
