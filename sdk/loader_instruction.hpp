#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdk/instruction.hpp"
#include "sdk/pubkey.hpp"

// The instruction encoding that both program loaders share; only the program
// id differs. Callers use loader_riscv.hpp or loader_wasm.hpp. Data is a u32
// tag and the kind's fields, little-endian:
//
//   Write             tag 0 | offset u32 | length u64 | bytes   (16 + n bytes)
//   SetProgramLength  tag 2 | new_size u32                      (8 bytes)
//   Deploy            tag 3                                     (4 bytes)
//   Retract           tag 4                                     (4 bytes)
namespace tavro::sdk::loader_instruction {

// program W; authority S.
Instruction write(const Pubkey& loader_id, const Pubkey& program, const Pubkey& authority,
                  std::uint32_t offset, std::span<const std::uint8_t> bytes);
// program W; authority S; recipient W.
Instruction set_program_length(const Pubkey& loader_id, const Pubkey& program,
                               const Pubkey& authority, std::uint32_t new_size,
                               const Pubkey& recipient);
// program W; authority S.
Instruction deploy(const Pubkey& loader_id, const Pubkey& program, const Pubkey& authority);
Instruction retract(const Pubkey& loader_id, const Pubkey& program, const Pubkey& authority);
// The system create_account of `buffer` (no data, owned by the loader), then
// set_program_length of the buffer to `new_size`.
std::vector<Instruction> create_buffer(const Pubkey& loader_id, const Pubkey& payer,
                                       const Pubkey& buffer, std::uint64_t amount,
                                       const Pubkey& authority, std::uint32_t new_size,
                                       const Pubkey& recipient);

}  // namespace tavro::sdk::loader_instruction
