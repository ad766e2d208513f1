/*
 * Renders signer errors in debug form and signs one message with several key pairs. Signers
 * borrows its key pairs through pointers, and both pubkeys and try_sign_message walk them in the
 * same order, so a caller pairs each key with its signature by index.
 */
#include "sdk/signer.hpp"

#include <fmt/format.h>

#include "json/errors.hpp"

namespace tavro::sdk {

std::string debug_name(PresignerError) { return "VerificationFailure"; }

std::string SignerError::debug() const {
  // The array is indexed by the numeric value of Kind, so the names must stay in the enum's order.
  static constexpr const char* names[] = {
      "KeypairPubkeyMismatch", "NotEnoughSigners", "TransactionError", "Custom",
      "PresignerError",        "Connection",       "InvalidInput",     "NoDeviceFound",
      "Protocol",              "UserCancel",       "TooManySigners",
  };
  const char* name = names[static_cast<std::size_t>(kind_)];
  switch (kind_) {
    case Kind::KeypairPubkeyMismatch:
    case Kind::NotEnoughSigners:
    case Kind::NoDeviceFound:
    case Kind::TooManySigners:
      return name;
    case Kind::Custom:
    case Kind::Connection:
    case Kind::InvalidInput:
    case Kind::Protocol:
    case Kind::UserCancel:
      // Text payloads are quoted; the other payloads are already debug text and go in as they are.
      return fmt::format("{}({})", name, json::quoted(payload_));
    case Kind::TransactionError:
    case Kind::PresignerError:
      return fmt::format("{}({})", name, payload_);
  }
  return name;
}

std::vector<Pubkey> Signers::pubkeys() const {
  std::vector<Pubkey> keys;
  keys.reserve(keypairs_.size());
  for (const Keypair* keypair : keypairs_) {
    keys.push_back(keypair->pubkey());
  }
  return keys;
}

std::expected<std::vector<Signature>, SignerError> Signers::try_sign_message(
    std::span<const std::uint8_t> message) const {
  std::vector<Signature> signatures;
  signatures.reserve(keypairs_.size());
  for (const Keypair* keypair : keypairs_) {
    signatures.push_back(keypair->sign_message(message));
  }
  return signatures;
}

}  // namespace tavro::sdk
