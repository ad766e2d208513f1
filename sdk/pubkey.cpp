/*
 * Converts public keys between raw bytes, base58 text and a JSON array of byte values, and names
 * the two parse errors for display and debugging.
 */
#include "sdk/pubkey.hpp"

#include <algorithm>

namespace tavro::sdk {

std::string_view to_string(ParsePubkeyError error) noexcept {
  return error == ParsePubkeyError::WrongSize ? "String is the wrong size" : "Invalid Base58 string";
}

std::string_view debug_name(ParsePubkeyError error) noexcept {
  return error == ParsePubkeyError::WrongSize ? "WrongSize" : "Invalid";
}

std::expected<Pubkey, ParsePubkeyError> Pubkey::from_slice(std::span<const std::uint8_t> bytes) {
  // Any length but exactly 32 is WrongSize, and nothing is copied in that case.
  if (bytes.size() != kSize) {
    return std::unexpected(ParsePubkeyError::WrongSize);
  }
  Bytes value;
  std::copy(bytes.begin(), bytes.end(), value.begin());
  return Pubkey(value);
}

std::expected<Pubkey, ParsePubkeyError> Pubkey::from_str(std::string_view text) {
  auto bytes = parse_base58_fixed<kSize, kMaxTextLength>(text);
  if (!bytes) {
    // The shared parser's WrongSize failure keeps its kind; any other failure of the text is
    // reported as Invalid.
    return std::unexpected(bytes.error() == Base58ParseFailure::WrongSize
                               ? ParsePubkeyError::WrongSize
                               : ParsePubkeyError::Invalid);
  }
  return Pubkey(*bytes);
}

std::string Pubkey::to_string() const { return core::base58_encode(bytes_); }

nlohmann::ordered_json Pubkey::to_json() const {
  auto array = nlohmann::ordered_json::array();
  // Bytes go in as JSON numbers from 0 to 255, not as the base58 text.
  for (const auto byte : bytes_) {
    array.push_back(byte);
  }
  return array;
}

}  // namespace tavro::sdk
