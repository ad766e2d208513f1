/*
 * Converts between byte strings and Base58 text by treating the bytes as one big-endian number and
 * carrying between base 256 and base 58. Each leading zero byte maps to a leading '1'. Encoding
 * builds digits least significant first and then reverses them. Decoding checks each character
 * against a table built at compile time and accumulates the value in the caller's buffer.
 */
#include "core/base58.hpp"

#include <algorithm>
#include <array>

namespace tavro::core {
namespace {

constexpr std::uint8_t kInvalid = 0xFF;

// Maps each ASCII code to its index in the alphabet; any code not in the alphabet keeps kInvalid,
// which decoding rejects.
constexpr std::array<std::uint8_t, 128> make_decode_table() {
  std::array<std::uint8_t, 128> table{};
  table.fill(kInvalid);
  for (std::size_t i = 0; i < kBase58Alphabet.size(); ++i) {
    table[static_cast<unsigned char>(kBase58Alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return table;
}

constexpr auto kDecodeTable = make_decode_table();

}  // namespace

std::string base58_encode(std::span<const std::uint8_t> bytes) {
  // Leading zero bytes have no numeric value, so they become '1' characters instead of digits.
  // Example: {0x00, 0x01} gives zeros = 1, the digit loop yields the single digit 1, and the
  // result is "12".
  const auto zeros = static_cast<std::size_t>(
      std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }) - bytes.begin());

  // Base-58 digits, least significant first; log(256)/log(58) < 1.37.
  std::string digits;
  digits.reserve((bytes.size() - zeros) * 137 / 100 + 1);
  for (std::size_t i = zeros; i < bytes.size(); ++i) {
    // Multiplies the digits so far by 256 and adds this byte, carrying upward; any carry left over
    // becomes new high digits.
    unsigned carry = bytes[i];
    for (char& digit : digits) {
      carry += static_cast<unsigned>(static_cast<unsigned char>(digit)) << 8;
      digit = static_cast<char>(carry % 58);
      carry /= 58;
    }
    while (carry != 0) {
      digits.push_back(static_cast<char>(carry % 58));
      carry /= 58;
    }
  }

  std::string text(zeros, '1');
  text.reserve(zeros + digits.size());
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    text.push_back(kBase58Alphabet[static_cast<unsigned char>(*it)]);
  }
  return text;
}

std::expected<std::size_t, Base58Error> base58_decode_into(std::string_view text,
                                                           std::span<std::uint8_t> out) {
  // The value is accumulated little-endian in `out` itself, then reversed.
  std::size_t length = 0;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= kDecodeTable.size() || kDecodeTable[code] == kInvalid) {
      return std::unexpected(Base58Error::InvalidCharacter);
    }
    // Multiplies the little-endian value in out by 58 and adds this digit; a '1' adds zero, so it
    // never grows length while the value is still zero.
    unsigned carry = kDecodeTable[code];
    for (std::size_t i = 0; i < length; ++i) {
      carry += static_cast<unsigned>(out[i]) * 58;
      out[i] = static_cast<std::uint8_t>(carry);
      carry >>= 8;
    }
    while (carry != 0) {
      // The check comes before the write, so nothing past out.size() is touched, though out may
      // hold partial data on error.
      if (length == out.size()) {
        return std::unexpected(Base58Error::TooLarge);
      }
      out[length++] = static_cast<std::uint8_t>(carry);
      carry >>= 8;
    }
  }
  // Each leading '1' becomes a zero byte at the high end, which the reverse turns into a leading
  // zero. Example: "12" leaves out = {1}, then this loop appends 0 and the reverse gives {0, 1}.
  for (const char c : text) {
    if (c != '1') {
      break;
    }
    if (length == out.size()) {
      return std::unexpected(Base58Error::TooLarge);
    }
    out[length++] = 0;
  }
  std::reverse(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length));
  return length;
}

std::expected<std::vector<std::uint8_t>, Base58Error> base58_decode(std::string_view text) {
  // Each character multiplies the value by less than 256, so it adds at most one byte, and each
  // leading '1' adds one, so text.size() bytes are always enough.
  std::vector<std::uint8_t> out(text.size());
  auto length = base58_decode_into(text, out);
  if (!length) {
    return std::unexpected(length.error());
  }
  out.resize(*length);
  return out;
}

}  // namespace tavro::core
