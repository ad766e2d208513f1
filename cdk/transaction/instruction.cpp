/*
 * Builds the system program's transfer: the sender is a writable signer, the receiver is writable
 * only, and the data is the 32-bit tag 2 followed by the 64-bit amount, both little-endian.
 */
#include "cdk/transaction/instruction.hpp"

#include "core/little_endian.hpp"

namespace tavro::cdk::transaction {

Instruction transfer_instruction(const sdk::Pubkey& from, const sdk::Pubkey& to, std::uint64_t nubrel) {
  constexpr std::uint32_t kTransferTag = 2;
  Instruction instruction;
  instruction.program_id = sdk::Pubkey();  // the system program
  instruction.accounts = {{from, true, true}, {to, false, true}};
  instruction.data = core::encode_exact([&](auto& out) {
    out.u32(kTransferTag);
    out.u64(nubrel);
  });
  return instruction;
}

}  // namespace tavro::cdk::transaction
