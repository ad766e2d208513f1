#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::core {

// Base58 with the alphabet
// "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz".
inline constexpr std::string_view kBase58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

enum class Base58Error {
  InvalidCharacter,  // a character outside the alphabet, or a non-ASCII byte
  TooLarge,          // the decoded value does not fit the output buffer
};

// Writes the big-endian number of `bytes` in base 58, one "1" per leading zero byte.
std::string base58_encode(std::span<const std::uint8_t> bytes);

// Decodes into `out` without ever writing past it; returns how many bytes the
// text decodes to (at most out.size()). The bytes are at the start of `out`.
std::expected<std::size_t, Base58Error> base58_decode_into(std::string_view text,
                                                           std::span<std::uint8_t> out);

// Decodes text of any length; the result is at most text.size() bytes.
std::expected<std::vector<std::uint8_t>, Base58Error> base58_decode(std::string_view text);

}  // namespace tavro::core
