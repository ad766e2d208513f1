/*
 * Converts 64-byte signatures to and from base58 text, writes them as a JSON array of byte values,
 * and gives display and debug names for the two parse errors.
 */
#include "sdk/signature.hpp"

namespace tavro::sdk {

std::string_view to_string(ParseSignatureError error) noexcept {
  return error == ParseSignatureError::WrongSize ? "string decoded to wrong size for signature"
                                                 : "failed to decode string to signature";
}

std::string_view debug_name(ParseSignatureError error) noexcept {
  return error == ParseSignatureError::WrongSize ? "WrongSize" : "Invalid";
}

std::expected<Signature, ParseSignatureError> Signature::from_str(std::string_view text) {
  auto bytes = parse_base58_fixed<kSize, kMaxTextLength>(text);
  if (!bytes) {
    // Only the shared parser's WrongSize failure keeps its kind; every other decoding failure
    // becomes Invalid.
    return std::unexpected(bytes.error() == Base58ParseFailure::WrongSize
                               ? ParseSignatureError::WrongSize
                               : ParseSignatureError::Invalid);
  }
  return Signature(*bytes);
}

std::string Signature::to_string() const { return core::base58_encode(bytes_); }

nlohmann::ordered_json Signature::to_json() const {
  auto array = nlohmann::ordered_json::array();
  // Each of the 64 bytes becomes a JSON number, byte 0 first.
  for (const auto byte : bytes_) {
    array.push_back(byte);
  }
  return array;
}

}  // namespace tavro::sdk
