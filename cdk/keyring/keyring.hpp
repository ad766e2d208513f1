#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/error.hpp"
#include "core/secret.hpp"
#include "sdk/keypair.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::cdk {

// The public summary of one key pair of a keyring.
struct DerivedKeypairInfo {
  std::uint32_t index = 0;
  sdk::Pubkey pubkey;
  std::string pubkey_string;  // Base58 text of `pubkey`
  std::optional<std::string> derivation_path;

  friend bool operator==(const DerivedKeypairInfo&, const DerivedKeypairInfo&) = default;
};

// One key pair of a keyring: its signing key, its index and, as metadata, the
// path it was derived along (never re-parsed here).
class DerivedKeypair {
 public:
  DerivedKeypair(sdk::Keypair signing_key, std::uint32_t index,
                 std::optional<std::string> derivation_path)
      : derivation_path_(std::move(derivation_path)),
        signing_key_(std::move(signing_key)),
        index_(index) {}

  DerivedKeypair(DerivedKeypair&&) noexcept = default;
  DerivedKeypair& operator=(DerivedKeypair&&) noexcept = default;
  // A copy carries a copy of the secret, so it is never implicit.
  DerivedKeypair clone() const;

  const std::optional<std::string>& derivation_path() const noexcept { return derivation_path_; }
  const sdk::Pubkey& public_key() const noexcept { return signing_key_.pubkey(); }
  const sdk::Keypair& signing_key() const noexcept { return signing_key_; }
  std::uint32_t index() const noexcept { return index_; }

  std::string pubkey_string() const { return public_key().to_string(); }
  sdk::Signature sign(std::span<const std::uint8_t> message) const {
    return signing_key_.sign_message(message);
  }
  DerivedKeypairInfo to_info() const;

 private:
  std::optional<std::string> derivation_path_;
  sdk::Keypair signing_key_;
  std::uint32_t index_;
};

// A named set of key pairs under 32-bit indices, one of them active, with the
// BIP-39 phrase they came from when there is one. A plain in-memory value: no
// I/O, no lock, never encrypted. The active index always names a stored pair:
// construction stores pair 0 and makes it active, the active index only moves
// to a stored pair, and nothing removes pairs.
class Keyring {
 public:
  // Pair 0 from `keypair` along `derivation_path`, active.
  Keyring(std::string name, sdk::Keypair keypair, std::optional<core::SecretBytes> mnemonic,
          std::optional<std::string> derivation_path);

  Keyring(Keyring&&) noexcept = default;
  Keyring& operator=(Keyring&&) noexcept = default;
  // A deep copy, secrets and phrase included, so it is never implicit.
  Keyring clone() const;

  const std::string& name() const noexcept { return name_; }
  // The phrase exactly as it was given, if any.
  std::optional<std::string_view> mnemonic() const noexcept;
  std::uint32_t active_index() const noexcept { return active_index_; }
  // The pairs in ascending index order.
  const std::map<std::uint32_t, DerivedKeypair>& keypairs() const noexcept { return keypairs_; }

  // Stores the pair under its own index, replacing (and wiping) any pair there.
  void add_keypair(DerivedKeypair keypair);
  const DerivedKeypair* get_keypair(std::uint32_t keypair_index) const noexcept;
  // The Base58 public keys of all pairs.
  std::vector<std::string> get_keypairs() const;
  // A copy of the active pair's 32-byte secret.
  core::Secret<sdk::Keypair::kSeedSize> keypair_bytes() const;
  std::vector<std::uint32_t> list_keypairs() const;
  const sdk::Pubkey& pubkey() const;
  std::string pubkey_string() const;

  sdk::Signature sign(std::span<const std::uint8_t> message) const;
  // "Keypair index {} not found" when no pair has that index.
  Result<sdk::Signature> sign_with_keypair(std::span<const std::uint8_t> message,
                                           std::uint32_t keypair_index) const;
  // "Keypair not found" when no pair has that index; the active pair is unchanged then.
  Result<void> set_active_keypair(std::uint32_t keypair_index);
  // Strict Ed25519 verification with the active public key: small-order keys
  // and R components and non-canonical encodings are refused.
  bool verify_signature(std::span<const std::uint8_t> message,
                        const sdk::Signature& signature) const;

 private:
  Keyring() = default;
  const DerivedKeypair& active() const;

  std::string name_;
  std::optional<core::SecretBytes> mnemonic_;
  std::map<std::uint32_t, DerivedKeypair> keypairs_;
  std::uint32_t active_index_ = 0;
};

// The keyring's active pair as a ledger key pair, for code that signs through
// the ledger's own transaction types.
Result<sdk::Keypair> convert_keyring_to_keypair(const Keyring& keyring);

}  // namespace tavro::cdk
