/*
 * Builds, signs and serializes transactions. A new transaction holds one all-zero signature per
 * required signer; signing finds each key pair's slot among the first num_required_signatures
 * account keys, signs the message bytes with every key pair, and writes each signature into its
 * slot. Signing failures panic rather than return.
 */
#include "sdk/transaction.hpp"

#include <algorithm>
#include <string>

#include "core/panic.hpp"
#include "sdk/signer.hpp"

namespace tavro::sdk {

Transaction Transaction::new_unsigned(Message message) {
  Transaction transaction;
  transaction.signatures.assign(message.header.num_required_signatures, Signature{});
  transaction.message = std::move(message);
  return transaction;
}

std::expected<std::vector<std::optional<std::size_t>>, TransactionError>
Transaction::get_signing_keypair_positions(std::span<const Pubkey> pubkeys) const {
  const std::size_t signers = message.header.num_required_signatures;
  // A header claiming more signers than there are account keys is reported as InvalidAccountIndex
  // instead of reading past the keys.
  if (message.account_keys.size() < signers) {
    return std::unexpected(TransactionError::of(TransactionError::Kind::InvalidAccountIndex));
  }
  const auto signing_keys = std::span(message.account_keys).first(signers);
  std::vector<std::optional<std::size_t>> positions;
  positions.reserve(pubkeys.size());
  for (const Pubkey& key : pubkeys) {
    // A key matches its first position among the signing keys, or gives nullopt. Example: keys [A,
    // B, C] with two signers and pubkeys [B, C] give [1, nullopt].
    const auto it = std::find(signing_keys.begin(), signing_keys.end(), key);
    positions.push_back(it == signing_keys.end()
                            ? std::nullopt
                            : std::optional(static_cast<std::size_t>(it - signing_keys.begin())));
  }
  return positions;
}

bool Transaction::is_signed() const noexcept {
  return std::none_of(signatures.begin(), signatures.end(),
                      [](const Signature& signature) { return signature == Signature{}; });
}

namespace {

[[noreturn]] void sign_failed(const SignerError& error) {
  core::panic("Transaction::sign failed with error " + error.debug());
}

}  // namespace

Transaction Transaction::new_signed_with_payer(std::span<const Instruction> instructions,
                                               const std::optional<Pubkey>& payer,
                                               std::span<const Keypair* const> keypairs,
                                               std::int64_t valid_from,
                                               ConfigHashPrefix config_hash_prefix, bool occ) {
  Transaction transaction = new_unsigned(
      Message::new_with_valid_from(instructions, payer, valid_from, config_hash_prefix, occ));

  const Signers signers(keypairs);
  const auto positions = transaction.get_signing_keypair_positions(signers.pubkeys());
  if (!positions) {
    sign_failed(SignerError::transaction_error(positions.error()));
  }
  // A key pair that is not a required signer aborts the build.
  if (std::ranges::any_of(*positions, [](const auto& position) { return !position; })) {
    sign_failed(SignerError::of(SignerError::Kind::KeypairPubkeyMismatch));
  }

  const auto signatures = signers.try_sign_message(transaction.message_data());
  if (!signatures) {
    sign_failed(signatures.error());
  }
  // Signature i belongs to key pair i and goes to that key pair's slot; every position was shown
  // to hold a value above.
  for (std::size_t i = 0; i < signatures->size(); ++i) {
    transaction.signatures[*(*positions)[i]] = (*signatures)[i];
  }
  // Fewer key pairs than required signers leave all-zero slots, which are reported as
  // NotEnoughSigners.
  if (!transaction.is_signed()) {
    sign_failed(SignerError::of(SignerError::Kind::NotEnoughSigners));
  }
  return transaction;
}

// Transaction bytes: the signature count S (compact-u16), S signatures of 64
// bytes, then the message bytes.
std::expected<std::vector<std::uint8_t>, compact_u16::LengthError> Transaction::serialize() const {
  // Both the signature count and the message's own length prefixes must fit compact-u16 before
  // encoding starts.
  if (!compact_u16::fits(signatures.size()) || !message.lengths_fit()) {
    return std::unexpected(compact_u16::LengthError{});
  }
  return core::encode_exact([this](auto& writer) {
    compact_u16::write(writer, static_cast<std::uint16_t>(signatures.size()));
    for (const Signature& signature : signatures) {
      writer.bytes(signature.bytes());
    }
    message.encode(writer);
  });
}

}  // namespace tavro::sdk
