#pragma once

#include <cstdint>

#include "sdk/instruction.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/system_instruction.hpp"

namespace tavro::cdk::transaction {

// The builder's instruction records are the ledger's own: the two carry the
// same fields and are written by the same message compiler, so one type
// serves both and nothing converts between them.
using AccountMeta = sdk::AccountMeta;
using Instruction = sdk::Instruction;

// The system program's transfer of `nubrel` from `from` (signer, writable) to
// `to` (writable): data is the 32-bit tag 2 then the amount, little-endian.
inline Instruction transfer_instruction(const sdk::Pubkey& from, const sdk::Pubkey& to,
                                        std::uint64_t nubrel) {
  return sdk::system_instruction::transfer(from, to, nubrel);
}

}  // namespace tavro::cdk::transaction
