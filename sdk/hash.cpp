/*
 * Parses and prints hash text in Base58 and names the hash parse errors.
 */
#include "sdk/hash.hpp"

namespace tavro::sdk {

std::string_view to_string(ParseHashError error) noexcept {
  return error == ParseHashError::WrongSize ? "string decoded to wrong size for hash"
                                            : "failed to decoded string to hash";
}

std::string_view debug_name(ParseHashError error) noexcept {
  return error == ParseHashError::WrongSize ? "WrongSize" : "Invalid";
}

std::expected<Hash, ParseHashError> Hash::from_str(std::string_view text) {
  auto bytes = parse_base58_fixed<kSize, kMaxTextLength>(text);
  if (!bytes) {
    // Maps the shared Base58 failure onto the hash's own error. Both over-long text and a decoded
    // length other than 32 become WrongSize; any other decoding failure becomes Invalid.
    return std::unexpected(bytes.error() == Base58ParseFailure::WrongSize ? ParseHashError::WrongSize
                                                                          : ParseHashError::Invalid);
  }
  return Hash(*bytes);
}

std::string Hash::to_string() const { return core::base58_encode(bytes_); }

}  // namespace tavro::sdk
