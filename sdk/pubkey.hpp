#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/base58_text.hpp"

namespace tavro::sdk {

enum class ParsePubkeyError { WrongSize, Invalid };

// "String is the wrong size" / "Invalid Base58 string".
std::string_view to_string(ParsePubkeyError error) noexcept;
// "WrongSize" / "Invalid".
std::string_view debug_name(ParsePubkeyError error) noexcept;

// A 32-byte Ed25519 public key, or the address of an account or a program.
// Ordered by its bytes as unsigned values, first byte most significant.
class Pubkey {
 public:
  static constexpr std::size_t kSize = 32;
  static constexpr std::size_t kMaxTextLength = 44;
  using Bytes = std::array<std::uint8_t, kSize>;

  constexpr Pubkey() noexcept : bytes_{} {}
  constexpr explicit Pubkey(const Bytes& bytes) noexcept : bytes_(bytes) {}

  // The value for exactly 32 bytes, nothing for any other length.
  static std::expected<Pubkey, ParsePubkeyError> from_slice(std::span<const std::uint8_t> bytes);
  static std::expected<Pubkey, ParsePubkeyError> from_str(std::string_view text);

  constexpr const Bytes& bytes() const noexcept { return bytes_; }
  std::string to_string() const;
  // An array of 32 integers, byte 0 first.
  nlohmann::ordered_json to_json() const;

  friend constexpr auto operator<=>(const Pubkey&, const Pubkey&) = default;
  friend constexpr bool operator==(const Pubkey&, const Pubkey&) = default;

 private:
  Bytes bytes_;
};

}  // namespace tavro::sdk

template <>
struct fmt::formatter<tavro::sdk::Pubkey> : tavro::sdk::TextFormatter {};

template <>
struct std::hash<tavro::sdk::Pubkey> {
  std::size_t operator()(const tavro::sdk::Pubkey& key) const noexcept {
    std::size_t h = 0;
    for (std::size_t i = 0; i < sizeof(std::size_t); ++i) {
      h = (h << 8) | key.bytes()[i];
    }
    return h;
  }
};
