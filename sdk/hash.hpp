#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "sdk/base58_text.hpp"

namespace tavro::sdk {

enum class ParseHashError { WrongSize, Invalid };

// "string decoded to wrong size for hash" / "failed to decoded string to hash".
std::string_view to_string(ParseHashError error) noexcept;
std::string_view debug_name(ParseHashError error) noexcept;

// A 32-byte hash reported by the node, such as a blockhash.
class Hash {
 public:
  static constexpr std::size_t kSize = 32;
  static constexpr std::size_t kMaxTextLength = 44;
  using Bytes = std::array<std::uint8_t, kSize>;

  constexpr Hash() noexcept : bytes_{} {}
  constexpr explicit Hash(const Bytes& bytes) noexcept : bytes_(bytes) {}

  static std::expected<Hash, ParseHashError> from_str(std::string_view text);

  constexpr const Bytes& bytes() const noexcept { return bytes_; }
  std::string to_string() const;

  friend constexpr auto operator<=>(const Hash&, const Hash&) = default;
  friend constexpr bool operator==(const Hash&, const Hash&) = default;

 private:
  Bytes bytes_;
};

}  // namespace tavro::sdk

template <>
struct fmt::formatter<tavro::sdk::Hash> : tavro::sdk::TextFormatter {};
