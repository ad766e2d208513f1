/*
 * Parses BIP-32 path text into child numbers and prints it back. parse checks the leading "m",
 * splits the rest on "/" and hands each piece to parse_level, which strips a hardened marker and
 * reads the decimal index. Any bad piece makes the whole parse give nothing.
 */
#include "cdk/mnemonic/derivation_path.hpp"

#include <fmt/format.h>

namespace tavro::cdk {
namespace {

// Gives nothing for an empty index, a non-digit or an index of 2^31 or more. For example "44'"
// gives hardened(44), a lone "h" is empty once stripped, and "2147483648" fails at its last digit.
std::optional<ChildNumber> parse_level(std::string_view text) {
  bool hardened = false;
  if (!text.empty() && (text.back() == '\'' || text.back() == 'h')) {
    hardened = true;
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t index = 0;  // stays below 2^31 * 10, no overflow
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    index = index * 10 + static_cast<std::uint64_t>(c - '0');
    if (index >= ChildNumber::kHardenedBit) {
      return std::nullopt;
    }
  }
  const auto value = static_cast<std::uint32_t>(index);
  return hardened ? ChildNumber::hardened(value) : ChildNumber::normal(value);
}

}  // namespace

// "m" alone gives an empty path, and "m0" fails because a level must follow a "/".
std::optional<DerivationPath> DerivationPath::parse(std::string_view text) {
  if (text.empty() || text.front() != 'm') {
    return std::nullopt;
  }
  text.remove_prefix(1);
  std::vector<ChildNumber> levels;
  while (!text.empty()) {
    if (text.front() != '/') {
      return std::nullopt;
    }
    text.remove_prefix(1);
    const auto end = text.find('/');
    const auto level = parse_level(text.substr(0, end));
    if (!level) {
      return std::nullopt;
    }
    levels.push_back(*level);
    // This leaves the next "/" at the front for the loop to check, so "m/" or "m/0/" ends with an
    // empty level and fails.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  return DerivationPath(std::move(levels));
}

std::string DerivationPath::to_string() const {
  std::string text = "m";
  for (const auto level : levels_) {
    // Hardened levels always print with "'", so "m/44h" comes back as "m/44'".
    fmt::format_to(std::back_inserter(text), "/{}{}", level.index(), level.is_hardened() ? "'" : "");
  }
  return text;
}

}  // namespace tavro::cdk
