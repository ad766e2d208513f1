#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sdk/compact_u16.hpp"
#include "sdk/keypair.hpp"
#include "sdk/message.hpp"
#include "sdk/signature.hpp"
#include "sdk/transaction_error.hpp"

namespace tavro::sdk {

// A message with one signature per required signer; signature i belongs to
// account key i, and 64 zero bytes mark a slot not signed yet.
struct Transaction {
  std::vector<Signature> signatures;
  Message message;

  // `message` with `num_required_signatures` empty signature slots.
  static Transaction new_unsigned(Message message);

  // Compiles `instructions` with `payer` as key 0, stamps `valid_from`, and
  // signs with `keypairs` (one or two), which must be exactly the keys the
  // message requires; anything else stops the operation.
  static Transaction new_signed_with_payer(std::span<const Instruction> instructions,
                                           const std::optional<Pubkey>& payer,
                                           std::span<const Keypair* const> keypairs,
                                           std::int64_t valid_from,
                                           ConfigHashPrefix config_hash_prefix, bool occ);

  // The bytes that the signatures sign.
  std::vector<std::uint8_t> message_data() const { return message.serialize(); }

  // For each key, its position among the signing keys, or none when it does
  // not sign; InvalidAccountIndex when the message names fewer keys than it
  // says must sign.
  std::expected<std::vector<std::optional<std::size_t>>, TransactionError>
  get_signing_keypair_positions(std::span<const Pubkey> pubkeys) const;

  // True when no signature slot is empty (so also with no slots at all).
  bool is_signed() const noexcept;

  // The wire bytes: the signature count, the signatures, the message.
  std::expected<std::vector<std::uint8_t>, compact_u16::LengthError> serialize() const;

  friend bool operator==(const Transaction&, const Transaction&) = default;
};

}  // namespace tavro::sdk
