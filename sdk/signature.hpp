#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sdk/base58_text.hpp"

namespace tavro::sdk {

enum class ParseSignatureError { WrongSize, Invalid };

// "string decoded to wrong size for signature" / "failed to decode string to signature".
std::string_view to_string(ParseSignatureError error) noexcept;
std::string_view debug_name(ParseSignatureError error) noexcept;

// A 64-byte Ed25519 signature; all zeros marks a slot not signed yet.
class Signature {
 public:
  static constexpr std::size_t kSize = 64;
  static constexpr std::size_t kMaxTextLength = 88;
  using Bytes = std::array<std::uint8_t, kSize>;

  constexpr Signature() noexcept : bytes_{} {}
  constexpr explicit Signature(const Bytes& bytes) noexcept : bytes_(bytes) {}

  static std::expected<Signature, ParseSignatureError> from_str(std::string_view text);

  constexpr const Bytes& bytes() const noexcept { return bytes_; }
  std::string to_string() const;
  // An array of 64 integers, byte 0 first.
  nlohmann::ordered_json to_json() const;

  friend constexpr bool operator==(const Signature&, const Signature&) = default;

 private:
  Bytes bytes_;
};

}  // namespace tavro::sdk

template <>
struct fmt::formatter<tavro::sdk::Signature> : tavro::sdk::TextFormatter {};
