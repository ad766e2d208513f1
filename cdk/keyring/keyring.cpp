/*
 * Implements the in-memory key pairs and keyrings. Pairs live in a map keyed by index. Every call
 * that acts on the keyring's own key (pubkey, sign, keypair_bytes, verify_signature) goes through
 * active(), which looks up active_index_. Copies are explicit: clone rebuilds each pair from its
 * secret. convert_keyring_to_keypair joins the active secret and public key into the 64-byte
 * ledger form.
 */
#include "cdk/keyring/keyring.hpp"

#include <algorithm>

#include <sodium.h>

#include <fmt/format.h>

#include "core/diagnostics.hpp"
#include "core/panic.hpp"

namespace tavro::cdk {

// Rebuilds the signing key from its 32-byte secret rather than copying it; the index and path are
// copied as they are.
DerivedKeypair DerivedKeypair::clone() const {
  return DerivedKeypair(sdk::Keypair::from_seed(signing_key_.secret().span()), index_,
                        derivation_path_);
}

DerivedKeypairInfo DerivedKeypair::to_info() const {
  return {index_, public_key(), pubkey_string(), derivation_path_};
}

Keyring::Keyring(std::string name, sdk::Keypair keypair, std::optional<core::SecretBytes> mnemonic,
                 std::optional<std::string> derivation_path)
    : name_(std::move(name)), mnemonic_(std::move(mnemonic)) {
  // Pair 0 is stored first, so the default active_index_ of 0 names a stored pair from the start.
  keypairs_.emplace(0, DerivedKeypair(std::move(keypair), 0, std::move(derivation_path)));
}

Keyring Keyring::clone() const {
  // The private default constructor leaves the map empty; the loop below refills it before the
  // copy's active index is set and returned.
  Keyring copy;
  copy.name_ = name_;
  if (mnemonic_) {
    copy.mnemonic_ = mnemonic_->clone();
  }
  for (const auto& [index, keypair] : keypairs_) {
    copy.keypairs_.emplace(index, keypair.clone());
  }
  copy.active_index_ = active_index_;
  return copy;
}

std::optional<std::string_view> Keyring::mnemonic() const noexcept {
  if (!mnemonic_) {
    return std::nullopt;
  }
  return mnemonic_->view();
}

void Keyring::add_keypair(DerivedKeypair keypair) {
  // The index is read before the pair is moved into the map; a pair already at that index is
  // replaced.
  const std::uint32_t index = keypair.index();
  keypairs_.insert_or_assign(index, std::move(keypair));
}

const DerivedKeypair* Keyring::get_keypair(std::uint32_t keypair_index) const noexcept {
  const auto found = keypairs_.find(keypair_index);
  return found == keypairs_.end() ? nullptr : &found->second;
}

std::vector<std::string> Keyring::get_keypairs() const {
  std::vector<std::string> texts;
  texts.reserve(keypairs_.size());
  // Map iteration gives ascending index order: pairs 0, 2 and 5 yield their keys in that order.
  for (const auto& [index, keypair] : keypairs_) {
    texts.push_back(keypair.pubkey_string());
  }
  return texts;
}

core::Secret<sdk::Keypair::kSeedSize> Keyring::keypair_bytes() const {
  return active().signing_key().secret().clone();
}

std::vector<std::uint32_t> Keyring::list_keypairs() const {
  std::vector<std::uint32_t> indices;
  indices.reserve(keypairs_.size());
  for (const auto& [index, keypair] : keypairs_) {
    indices.push_back(index);
  }
  return indices;
}

const sdk::Pubkey& Keyring::pubkey() const { return active().public_key(); }

std::string Keyring::pubkey_string() const { return active().pubkey_string(); }

sdk::Signature Keyring::sign(std::span<const std::uint8_t> message) const {
  return active().sign(message);
}

Result<sdk::Signature> Keyring::sign_with_keypair(std::span<const std::uint8_t> message,
                                                  std::uint32_t keypair_index) const {
  const DerivedKeypair* keypair = get_keypair(keypair_index);
  if (keypair == nullptr) {
    return fail(TavroError::keyring(fmt::format("Keypair index {} not found", keypair_index)));
  }
  return keypair->sign(message);
}

Result<void> Keyring::set_active_keypair(std::uint32_t keypair_index) {
  if (get_keypair(keypair_index) == nullptr) {
    return fail(TavroError::keyring("Keypair not found"));
  }
  active_index_ = keypair_index;
  return {};
}

bool Keyring::verify_signature(std::span<const std::uint8_t> message,
                               const sdk::Signature& signature) const {
  // sodium_init may be called repeatedly and returns a negative value only when the library cannot
  // start, which is treated as fatal.
  if (sodium_init() < 0) {
    core::panic("libsodium could not be initialised");
  }
  // Zero means the signature verifies under the active public key; any other result gives false.
  return crypto_sign_verify_detached(signature.bytes().data(), message.data(), message.size(),
                                     pubkey().bytes().data()) == 0;
}

// Panics rather than returning an error, since active_index_ is only ever set to a stored pair.
const DerivedKeypair& Keyring::active() const {
  const DerivedKeypair* keypair = get_keypair(active_index_);
  if (keypair == nullptr) {
    core::panic("Active keypair must exist");
  }
  return *keypair;
}

Result<sdk::Keypair> convert_keyring_to_keypair(const Keyring& keyring) {
  namespace diag = core::diag;
  constexpr std::string_view kTarget = "tavro_cdk::utils";

  const auto secret = keyring.keypair_bytes();
  diag::event(diag::Level::Debug, kTarget, "Converting keyring keypair to ledger Keypair",
              {{"keypair_length", std::to_string(secret.size())}});

  // The ledger form is the 32-byte secret followed by the 32-byte public key, which therefore
  // lands at offsets 32 to 63.
  core::Secret<sdk::Keypair::kBytesSize> bytes;
  std::copy_n(secret.data(), secret.size(), bytes.data());
  const auto& public_key = keyring.pubkey().bytes();
  std::copy(public_key.begin(), public_key.end(), bytes.data() + secret.size());

  auto keypair = sdk::Keypair::from_bytes(bytes.span());
  if (!keypair) {
    return fail(TavroError::invalid_input(
        "Failed to create Keypair from 64-byte (32 secret + 32 public) form: " +
        keypair.error().to_string()));
  }
  diag::event(diag::Level::Debug, kTarget, "Successfully converted keyring keypair",
              {{"tavro_s_pubkey", keypair->pubkey().to_string()}});
  return std::move(*keypair);
}

}  // namespace tavro::cdk
