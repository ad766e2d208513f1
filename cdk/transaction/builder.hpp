#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "cdk/error.hpp"
#include "cdk/keyring/keyring.hpp"
#include "cdk/transaction/instruction.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk::transaction {

// Collects instructions and writes the ledger's message bytes for them, with
// the payer as the first key; signing takes one key pair of a keyring.
class TransactionBuilder {
 public:
  TransactionBuilder(const sdk::Pubkey& payer, std::int64_t valid_from, std::uint64_t config_hash_prefix)
      : payer(payer), valid_from(valid_from), config_hash_prefix(config_hash_prefix) {}

  TransactionBuilder& add_instruction(Instruction instruction);
  TransactionBuilder& add_transfer_instruction(const sdk::Pubkey& from, const sdk::Pubkey& to,
                                               std::uint64_t nubrel);

  // The message bytes; reads the builder and changes nothing.
  Result<std::vector<std::uint8_t>> build() const;

  // The transaction bytes: the message signed once, by the pair that
  // `account_index` names, or by the keyring's active pair when it is unset.
  Result<std::vector<std::uint8_t>> sign(const Keyring& keyring) const;
  // The same, always with the pair `keypair_index`, whatever `account_index` holds.
  Result<std::vector<std::uint8_t>> sign_with_keypair(const Keyring& keyring,
                                                      std::uint32_t keypair_index) const;
  Result<std::vector<std::uint8_t>> sign_with_account(const Keyring& keyring,
                                                      std::uint32_t keypair_index) const {
    return sign_with_keypair(keyring, keypair_index);
  }

  sdk::Pubkey payer;
  std::int64_t valid_from;
  std::uint64_t config_hash_prefix;
  bool occ = false;
  std::optional<std::uint64_t> account_index;
  std::vector<Instruction> instructions;

 private:
  // Appends the message bytes to `out`; on failure `out` holds part of them.
  Result<void> write_message(std::vector<std::uint8_t>& out) const;
  // The transaction bytes with the one signature that `sign` makes over the
  // message bytes.
  template <class Sign>
  Result<std::vector<std::uint8_t>> signed_once(Sign&& sign) const;
};

// Writes the signatures (each exactly 64 bytes) with their count, then the message.
Result<std::vector<std::uint8_t>> serialize_transaction(
    std::span<const std::span<const std::uint8_t>> signatures, std::span<const std::uint8_t> message);

}  // namespace tavro::cdk::transaction
