#pragma once

#include <cstdint>
#include <vector>

#include "sdk/pubkey.hpp"

namespace tavro::cdk::transaction {

// The CDK's own instruction records: the shape of the ledger's, kept apart
// from them so that the builder does not depend on the ledger's message types.
struct AccountMeta {
  sdk::Pubkey pubkey;
  bool is_signer = false;
  bool is_writable = false;

  friend bool operator==(const AccountMeta&, const AccountMeta&) = default;
};

struct Instruction {
  sdk::Pubkey program_id;
  std::vector<AccountMeta> accounts;
  std::vector<std::uint8_t> data;

  friend bool operator==(const Instruction&, const Instruction&) = default;
};

// The system program's transfer of `nubrel` from `from` (signer, writable) to
// `to` (writable): data is the 32-bit tag 2 then the amount, little-endian.
Instruction transfer_instruction(const sdk::Pubkey& from, const sdk::Pubkey& to, std::uint64_t nubrel);

}  // namespace tavro::cdk::transaction
