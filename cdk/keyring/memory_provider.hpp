#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/keyring/sealing.hpp"
#include "cdk/keyring/provider.hpp"

namespace tavro::cdk {

// Keyrings in process memory, for tests and short-lived use: they vanish
// with the provider. Any text is a valid name, the empty one included.
//
// The password is never kept, only a verifier of it. Entries are only ever
// added, their verifiers never change and their pairs only grow, so the slow
// work (PBKDF2, derivation) runs on a snapshot outside the lock, and the
// final look-up under the write lock decides races: two creations of one
// name give one keyring and one "Keyring already exists: {}", two
// derivations of one index one pair and one "Keypair with index {} already
// exists". The lock is never held across a suspension point.
class InMemoryKeyringProvider final : public KeyringProvider {
 public:
  InMemoryKeyringProvider() = default;

  asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> list_keypairs(std::string name) override;
  asio::awaitable<Result<DerivedKeypairInfo>> derive_keypair(std::string name,
                                                             std::uint32_t keypair_index,
                                                             core::SecretBytes password) override;
  asio::awaitable<Result<sdk::Pubkey>> get_public_key(std::string name) override;
  asio::awaitable<Result<DerivedKeypairInfo>> get_keypair_info(std::string name,
                                                               std::uint32_t keypair_index) override;
  asio::awaitable<Result<std::vector<NamedKeypairInfo>>> list_public_keys() override;
  asio::awaitable<Result<std::vector<DerivedKeypairInfo>>> get_keypairs_info(std::string name) override;
  asio::awaitable<Result<DerivedKeypairInfo>> import_secret_key(
      std::string name, core::SecretBytes secret_key, std::optional<std::string> derivation_path,
      core::SecretBytes password) override;
  asio::awaitable<Result<std::uint32_t>> next_keypair_index(std::string name) override;
  asio::awaitable<Result<KeyringWithPhrase>> create_with_mnemonic(std::string name,
                                                                  std::uint32_t strength_bits,
                                                                  core::SecretBytes password) override;
  asio::awaitable<Result<Keyring>> recover_from_mnemonic(std::string name,
                                                         core::SecretBytes mnemonic,
                                                         core::SecretBytes password) override;
  asio::awaitable<Result<std::vector<std::string>>> list() override;
  asio::awaitable<Result<Keyring>> load(std::string name, core::SecretBytes password) override;
  asio::awaitable<Result<Keyring>> create(std::string name, core::SecretBytes password) override;
  asio::awaitable<Result<bool>> exists(std::string name) override;

 private:
  // A random salt and the PBKDF2-HMAC-SHA256 digest of the password under
  // it (the sealing key derivation): enough to check a password, not to
  // recover it.
  struct PasswordVerifier {
    std::array<std::uint8_t, kSealSaltSize> salt{};
    core::Secret<32> digest;

    // "Failed to generate salt" (Encryption) when the random source fails.
    static Result<PasswordVerifier> make(std::string_view password);
    // "Invalid password" (Password) on a mismatch, compared in constant time.
    Result<void> check(std::string_view password) const;
    PasswordVerifier clone() const { return {salt, digest.clone()}; }
  };

  struct Entry {
    Keyring keyring;
    PasswordVerifier verifier;
  };

  // What a derivation needs, copied out under the read lock.
  struct DeriveSnapshot {
    PasswordVerifier verifier;
    std::optional<core::SecretBytes> phrase;
    bool index_taken = false;
  };

  bool contains(std::string_view name) const;
  Result<PasswordVerifier> verifier_of(std::string_view name) const;
  Result<DeriveSnapshot> derive_snapshot(std::string_view name, std::uint32_t keypair_index) const;
  // Stores a new keyring unless its name was taken meanwhile; returns a copy.
  Result<Keyring> store(Keyring keyring, PasswordVerifier verifier);
  // Creates a keyring whose pair 0 is account 0 of `phrase`.
  Result<Keyring> store_from_phrase(std::string name, const core::SecretBytes& phrase,
                                    std::string_view password);

  mutable std::shared_mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace tavro::cdk
