#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::cdk {

// One level of a BIP-32 path: an index below 2^31, hardened or not.
class ChildNumber {
 public:
  static constexpr std::uint32_t kHardenedBit = 0x80000000u;

  static constexpr ChildNumber normal(std::uint32_t index) noexcept { return ChildNumber(index); }
  static constexpr ChildNumber hardened(std::uint32_t index) noexcept {
    return ChildNumber(index | kHardenedBit);
  }

  constexpr bool is_hardened() const noexcept { return (value_ & kHardenedBit) != 0; }
  constexpr std::uint32_t index() const noexcept { return value_ & ~kHardenedBit; }
  // The index as the derivation step serialises it (hardened ones carry 2^31).
  constexpr std::uint32_t value() const noexcept { return value_; }

  friend constexpr bool operator==(ChildNumber, ChildNumber) = default;

 private:
  constexpr explicit ChildNumber(std::uint32_t value) noexcept : value_(value) {}
  std::uint32_t value_;
};

// A parsed BIP-32 path text: "m", then "/"-separated decimal indices below
// 2^31, each optionally marked hardened by a trailing "'" or "h".
class DerivationPath {
 public:
  static std::optional<DerivationPath> parse(std::string_view text);

  explicit DerivationPath(std::vector<ChildNumber> levels) : levels_(std::move(levels)) {}

  const std::vector<ChildNumber>& levels() const noexcept { return levels_; }
  // The text form, hardened levels marked with "'".
  std::string to_string() const;

  friend bool operator==(const DerivationPath&, const DerivationPath&) = default;

 private:
  std::vector<ChildNumber> levels_;
};

}  // namespace tavro::cdk
