/*
 * Builds the keyring errors that every provider reports with the same wording, and finds the next
 * free keypair index.
 */
#include "cdk/keyring/provider.hpp"

#include <limits>

#include <fmt/format.h>

namespace tavro::cdk {

namespace keyring_errors {

TavroError not_found(std::string_view name) {
  return TavroError::keyring(fmt::format("Keyring not found: {}", name));
}

TavroError already_exists(std::string_view name) {
  return TavroError::keyring(fmt::format("Keyring already exists: {}", name));
}

TavroError index_taken(std::uint32_t keypair_index) {
  return TavroError::keyring(fmt::format("Keypair with index {} already exists", keypair_index));
}

TavroError secret_key_length(std::size_t length) {
  return TavroError::keyring(
      fmt::format("Invalid secret key length: expected 32 bytes, got {}", length));
}

TavroError invalid_phrase() { return TavroError::keyring("Invalid BIP39 mnemonic phrase"); }

}  // namespace keyring_errors

// An empty keyring starts at 0; otherwise the result is the largest index plus one, so indices {0,
// 3} give 4. At 4294967295 the addition would wrap to 0, so it fails and names the keyring.
Result<std::uint32_t> next_index_after(std::optional<std::uint32_t> largest, std::string_view name) {
  if (!largest) {
    return 0;
  }
  if (*largest == std::numeric_limits<std::uint32_t>::max()) {
    return fail(TavroError::keyring(
        fmt::format("Keyring {} has no keypair index after {}", name, *largest)));
  }
  return *largest + 1;
}

}  // namespace tavro::cdk
