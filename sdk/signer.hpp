#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/keypair.hpp"
#include "sdk/transaction_error.hpp"

namespace tavro::sdk {

enum class PresignerError { VerificationFailure };

std::string debug_name(PresignerError error);

// What signing can report. Shown only in its debug form: the kind's name, then
// the payload's debug form in parentheses for the kinds that carry one.
class SignerError {
 public:
  enum class Kind : std::uint8_t {
    KeypairPubkeyMismatch,
    NotEnoughSigners,
    TransactionError,
    Custom,
    PresignerError,
    Connection,
    InvalidInput,
    NoDeviceFound,
    Protocol,
    UserCancel,
    TooManySigners,
  };

  // The kinds without payload.
  static SignerError of(Kind kind) { return SignerError(kind, {}); }
  // The kinds with a text payload (Custom, Connection, InvalidInput, Protocol, UserCancel).
  static SignerError with_text(Kind kind, std::string text) { return SignerError(kind, std::move(text)); }
  static SignerError presigner(PresignerError error) {
    return SignerError(Kind::PresignerError, debug_name(error));
  }
  static SignerError transaction_error(TransactionError error) {
    SignerError result(Kind::TransactionError, error.debug());
    result.transaction_error_ = std::move(error);
    return result;
  }

  // The payload of the TransactionError kind.
  const std::optional<TransactionError>& transaction_error_payload() const noexcept {
    return transaction_error_;
  }

  Kind kind() const noexcept { return kind_; }
  std::string debug() const;
  friend bool operator==(const SignerError&, const SignerError&) = default;

 private:
  SignerError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}
  Kind kind_;
  std::string payload_;  // the payload's debug form, already rendered
  std::optional<TransactionError> transaction_error_;
};

// One message signed by several key pairs at once, in array order.
class Signers {
 public:
  explicit Signers(std::span<const Keypair* const> keypairs) noexcept : keypairs_(keypairs) {}

  std::size_t size() const noexcept { return keypairs_.size(); }
  std::vector<Pubkey> pubkeys() const;
  std::expected<std::vector<Signature>, SignerError> try_sign_message(
      std::span<const std::uint8_t> message) const;

 private:
  std::span<const Keypair* const> keypairs_;
};

}  // namespace tavro::sdk
