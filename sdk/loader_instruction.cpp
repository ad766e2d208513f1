/*
 * Builds loader instructions for whatever program id the LoaderInstruction value holds, so one set
 * of encoders serves every loader. Each builder writes its data through core::encode_exact as a
 * little-endian u32 tag followed by the kind's fields. Every builder lists the program account as
 * writable and the authority as a read-only signer. create_buffer pairs a system account creation
 * with a length setting of the same account.
 */
#include "sdk/loader_instruction.hpp"

#include "core/little_endian.hpp"
#include "sdk/system_instruction.hpp"

namespace tavro::sdk {

namespace {

// Tag numbers are written as the first four data bytes; no builder here writes tag 1.
enum Tag : std::uint32_t { kWrite = 0, kSetProgramLength = 2, kDeploy = 3, kRetract = 4 };

// Data for kinds with no fields is only the four tag bytes; deploy, for example, gives 03 00 00
// 00.
std::vector<std::uint8_t> tag_only(Tag tag) {
  return core::encode_exact([&](auto& writer) { writer.u32(tag); });
}

}  // namespace

Instruction LoaderInstruction::write(const Pubkey& program, const Pubkey& authority,
                                     std::uint32_t offset, std::span<const std::uint8_t> bytes) const {
  return Instruction{
      .program_id = program_id,
      .accounts = {AccountMeta::writable(program, false), AccountMeta::readonly(authority, true)},
      .data = core::encode_exact([&](auto& writer) {
        writer.u32(kWrite);
        writer.u32(offset);
        // The byte count is written as a u64 ahead of the raw bytes, so 3 bytes give 4 + 4 + 8 + 3
        // = 19 bytes of data.
        writer.u64(bytes.size());
        writer.bytes(bytes);
      }),
  };
}

Instruction LoaderInstruction::set_program_length(const Pubkey& program, const Pubkey& authority,
                                                  std::uint32_t new_size,
                                                  const Pubkey& recipient) const {
  // The recipient is listed third, as a writable non-signer.
  return Instruction{
      .program_id = program_id,
      .accounts = {AccountMeta::writable(program, false), AccountMeta::readonly(authority, true),
                   AccountMeta::writable(recipient, false)},
      .data = core::encode_exact([&](auto& writer) {
        writer.u32(kSetProgramLength);
        writer.u32(new_size);
      }),
  };
}

Instruction LoaderInstruction::deploy(const Pubkey& program, const Pubkey& authority) const {
  return Instruction{
      .program_id = program_id,
      .accounts = {AccountMeta::writable(program, false), AccountMeta::readonly(authority, true)},
      .data = tag_only(kDeploy),
  };
}

Instruction LoaderInstruction::retract(const Pubkey& program, const Pubkey& authority) const {
  return Instruction{
      .program_id = program_id,
      .accounts = {AccountMeta::writable(program, false), AccountMeta::readonly(authority, true)},
      .data = tag_only(kRetract),
  };
}

std::vector<Instruction> LoaderInstruction::create_buffer(const Pubkey& payer, const Pubkey& buffer,
                                                         std::uint64_t amount,
                                                         const Pubkey& authority,
                                                         std::uint32_t new_size,
                                                         const Pubkey& recipient) const {
  std::vector<Instruction> instructions;
  instructions.reserve(2);
  // The buffer is created first, with no space and owned by this loader's program id, and the
  // second instruction then sets its length.
  instructions.push_back(system_instruction::create_account(payer, buffer, amount, 0, program_id));
  instructions.push_back(set_program_length(buffer, authority, new_size, recipient));
  return instructions;
}

}  // namespace tavro::sdk
