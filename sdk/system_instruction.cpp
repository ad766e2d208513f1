/*
 * Builds the system program's CreateAccount and Transfer instructions, writing each one's tag and
 * fields into its data.
 */
#include "sdk/system_instruction.hpp"

#include "core/little_endian.hpp"

namespace tavro::sdk::system_instruction {

namespace {
enum Tag : std::uint32_t { kCreateAccount = 0, kTransfer = 2 };
}  // namespace

Instruction create_account(const Pubkey& from, const Pubkey& to, std::uint64_t amount,
                           std::uint64_t space, const Pubkey& owner) {
  // Both accounts are writable with the signer flag set, so both must sign; transfer marks only
  // the source as a signer.
  return Instruction{
      .program_id = system_program::kId,
      .accounts = {AccountMeta::writable(from, true), AccountMeta::writable(to, true)},
      .data = core::encode_exact([&](auto& writer) {
        // encode_exact may run this lambda twice, to measure and then to write, so it must write
        // the same fields each time.
        writer.u32(kCreateAccount);
        writer.u64(amount);
        writer.u64(space);
        writer.bytes(owner.bytes());
      }),
  };
}

Instruction transfer(const Pubkey& from, const Pubkey& to, std::uint64_t amount) {
  return Instruction{
      .program_id = system_program::kId,
      .accounts = {AccountMeta::writable(from, true), AccountMeta::writable(to, false)},
      .data = core::encode_exact([&](auto& writer) {
        writer.u32(kTransfer);
        writer.u64(amount);
      }),
  };
}

}  // namespace tavro::sdk::system_instruction
