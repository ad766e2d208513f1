#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "core/secret.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::sdk {

// The Ed25519 facility's failure; displayed as "signature error: {cause}".
struct SignatureError {
  std::string cause;
  std::string to_string() const { return "signature error: " + cause; }
  friend bool operator==(const SignatureError&, const SignatureError&) = default;
};

// True when the 32 bytes decode as a compressed Edwards point (any point on
// the curve, small-order and non-canonical encodings included).
bool decompresses_as_edwards_point(std::span<const std::uint8_t, 32> encoded);

// An Ed25519 key pair. It keeps only the 32-byte seed and the key expanded from
// it; the public half is always derived, never taken from the caller.
class Keypair {
 public:
  static constexpr std::size_t kSeedSize = 32;
  static constexpr std::size_t kBytesSize = 64;

  // A fresh key pair from the operating system's random source.
  static Keypair generate();
  static Keypair from_seed(std::span<const std::uint8_t, kSeedSize> seed);
  // Loads the 64-byte form (secret then public key) after checking that the
  // public half is a curve point equal to the key derived from the secret.
  static std::expected<Keypair, SignatureError> from_bytes(std::span<const std::uint8_t> bytes);

  Keypair(Keypair&&) noexcept = default;
  Keypair& operator=(Keypair&&) noexcept = default;

  const Pubkey& pubkey() const noexcept { return pubkey_; }
  // The 64-byte form: the secret followed by the public key.
  core::Secret<kBytesSize> to_bytes() const noexcept;
  const core::Secret<kSeedSize>& secret() const noexcept { return seed_; }

  // RFC 8032 deterministic signature of `message`.
  Signature sign_message(std::span<const std::uint8_t> message) const;

 private:
  Keypair() = default;
  core::Secret<kSeedSize> seed_;
  core::Secret<kBytesSize> expanded_;  // libsodium's secret key form, rebuilt from the seed
  Pubkey pubkey_;
};

}  // namespace tavro::sdk
