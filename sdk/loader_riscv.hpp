/*
 * Exposes the RISC-V loader's instructions as static functions with its program id fixed in
 * kProgramId. Each function passes its arguments unchanged to the matching loader_instruction
 * builder, with that id placed first.
 */
#pragma once

#include "sdk/loader_instruction.hpp"

namespace tavro::sdk {

// Instructions of the RISC-V program loader ("RiscVLoader11111111111111111111111111111111").
struct RiscVLoaderInstruction {
  // The raw 32-byte id used by every forwarder below, so changing it redirects all of them.
  static constexpr Pubkey kProgramId{Pubkey::Bytes{
      0x06, 0x55, 0x48, 0xf1, 0xba, 0x78, 0xcb, 0x52, 0x7f, 0x00, 0xe2, 0xb3, 0xe7, 0x1a, 0xea, 0x5f,
      0x32, 0x4a, 0xca, 0xa5, 0xe7, 0xbb, 0x7a, 0xaf, 0x18, 0x88, 0x1a, 0x8b, 0x00, 0x00, 0x00, 0x00}};

  static Instruction write(const Pubkey& program, const Pubkey& authority, std::uint32_t offset,
                           std::span<const std::uint8_t> bytes) {
    // The account roles and data layout are those of the shared write builder.
    return loader_instruction::write(kProgramId, program, authority, offset, bytes);
  }
  static Instruction set_program_length(const Pubkey& program, const Pubkey& authority,
                                        std::uint32_t new_size, const Pubkey& recipient) {
    return loader_instruction::set_program_length(kProgramId, program, authority, new_size, recipient);
  }
  static Instruction deploy(const Pubkey& program, const Pubkey& authority) {
    return loader_instruction::deploy(kProgramId, program, authority);
  }
  static Instruction retract(const Pubkey& program, const Pubkey& authority) {
    return loader_instruction::retract(kProgramId, program, authority);
  }
  static std::vector<Instruction> create_buffer(const Pubkey& payer, const Pubkey& buffer,
                                                std::uint64_t amount, const Pubkey& authority,
                                                std::uint32_t new_size, const Pubkey& recipient) {
    // Returns the shared builder's instructions in its order: account creation, then length
    // setting.
    return loader_instruction::create_buffer(kProgramId, payer, buffer, amount, authority, new_size,
                                             recipient);
  }
};

}  // namespace tavro::sdk
