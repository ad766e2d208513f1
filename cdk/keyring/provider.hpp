#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "cdk/keyring/keyring.hpp"
#include "core/secret.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk {

namespace asio = boost::asio;

// A keyring with the phrase it was just made from.
struct KeyringWithPhrase {
  Keyring keyring;
  core::SecretBytes phrase;
};

// A keyring's name with the summary of its first pair.
using NamedKeypairInfo = std::pair<std::string, DerivedKeypairInfo>;

// Keeps keyrings under names: creates them (at random, from a new phrase or
// from a given one), loads them with their password, extends them by
// derivation or import, and lists their public parts without a password.
//
// Every operation is a coroutine that owns its arguments, so a caller may
// start it and let its own values go; names are compared as exact bytes.
// Failures are values: "Keyring not found: {}" for an unknown name,
// "Keyring already exists: {}" for a taken one, the Password error
// "Invalid password" for a wrong password, after which nothing has changed.
// A returned Keyring is a copy that later changes on either side never reach.
// Implementations are shared between their owner and the operations in
// flight (std::shared_ptr) and may be called from any thread.
class KeyringProvider {
 public:
  virtual ~KeyringProvider() = default;

  // Summaries of every pair, ascending by index.
  virtual asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> list_keypairs(std::string name) = 0;
  // Adds the pair of `keypair_index`, refused when that index is taken.
  virtual asio::awaitable<Result<DerivedKeypairInfo>> derive_keypair(std::string name,
                                                                     std::uint32_t keypair_index,
                                                                     core::SecretBytes password) = 0;
  // The public key of the pair made with the keyring.
  virtual asio::awaitable<Result<sdk::Pubkey>> get_public_key(std::string name) = 0;
  virtual asio::awaitable<Result<DerivedKeypairInfo>> get_keypair_info(std::string name,
                                                                       std::uint32_t keypair_index) = 0;
  // Every keyring's name with its first pair, ascending by name.
  virtual asio::awaitable<Result<std::vector<NamedKeypairInfo>>> list_public_keys() = 0;
  // The same as list_keypairs.
  virtual asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> get_keypairs_info(std::string name) = 0;
  // Stores a 32-byte Ed25519 secret under the next index, with the path as given.
  virtual asio::awaitable<Result<DerivedKeypairInfo>> import_secret_key(
      std::string name, core::SecretBytes secret_key, std::optional<std::string> derivation_path,
      core::SecretBytes password) = 0;
  // The largest index present plus one, 0 without pairs.
  virtual asio::awaitable<Result<std::uint32_t>> next_keypair_index(std::string name) = 0;
  // A keyring from a new phrase of 128 or 256 bits, with that phrase.
  virtual asio::awaitable<Result<KeyringWithPhrase>> create_with_mnemonic(std::string name,
                                                                          std::uint32_t strength_bits,
                                                                          core::SecretBytes password) = 0;
  // A keyring from a valid BIP-39 phrase, kept exactly as given.
  virtual asio::awaitable<Result<Keyring>> recover_from_mnemonic(std::string name,
                                                                 core::SecretBytes mnemonic,
                                                                 core::SecretBytes password) = 0;
  // All names, ascending.
  virtual asio::awaitable<Result<std::vector<std::string>>> list() = 0;
  // The keyring with every pair, pair 0 active.
  virtual asio::awaitable<Result<Keyring>> load(std::string name, core::SecretBytes password) = 0;
  // A keyring of one random pair, without phrase or path.
  virtual asio::awaitable<Result<Keyring>> create(std::string name, core::SecretBytes password) = 0;
  // Never an error: a name that cannot be looked at does not exist.
  virtual asio::awaitable<Result<bool>> exists(std::string name) = 0;
};

// What both providers report the same way.
namespace keyring_errors {
TavroError not_found(std::string_view name);          // "Keyring not found: {}"
TavroError already_exists(std::string_view name);     // "Keyring already exists: {}"
TavroError index_taken(std::uint32_t keypair_index);  // "Keypair with index {} already exists"
TavroError secret_key_length(std::size_t length);     // "Invalid secret key length: ..."
TavroError invalid_phrase();                          // "Invalid BIP39 mnemonic phrase"
}  // namespace keyring_errors

// The index after `largest`, 0 for a keyring without pairs. Indices never
// wrap: after 4294967295 there is none, and reusing 0 would hide a stored pair.
Result<std::uint32_t> next_index_after(std::optional<std::uint32_t> largest, std::string_view name);

}  // namespace tavro::cdk
