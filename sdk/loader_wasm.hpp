/*
 * Builders for instructions addressed to the Qiv WASM v1 loader. Each function forwards its
 * arguments unchanged to the generic loader_instruction builder of the same name, adding this
 * loader's id as the first argument. Callers name only the program, the authority and the
 * operands, and never pass the loader id themselves.
 */
#pragma once

#include "sdk/loader_instruction.hpp"

// The Qiv WASM v1 program loader ("QivWasmV1Loader1111111111111111111111111111").
// Its program data is a program table (sdk/program_table.hpp).
namespace tavro::sdk::qiv_wasm_v1_loader {

// The loader's program id, passed as the first argument by every builder below. The bytes are used
// exactly as written.
inline constexpr Pubkey kId{Pubkey::Bytes{
    0x06, 0x13, 0xc2, 0xb8, 0x9c, 0x4e, 0x4f, 0x00, 0xda, 0x45, 0xa2, 0xf8, 0x5c, 0xe8, 0xae, 0xf1,
    0xab, 0xb3, 0xd4, 0x65, 0x5b, 0xbe, 0x6e, 0x31, 0x12, 0x99, 0xdb, 0xe1, 0xb0, 0x00, 0x00, 0x00}};

namespace instruction {

inline Instruction write(const Pubkey& program, const Pubkey& authority, std::uint32_t offset,
                         std::span<const std::uint8_t> bytes) {
  return loader_instruction::write(kId, program, authority, offset, bytes);
}
inline Instruction set_program_length(const Pubkey& program, const Pubkey& authority,
                                      std::uint32_t new_size, const Pubkey& recipient) {
  return loader_instruction::set_program_length(kId, program, authority, new_size, recipient);
}
inline Instruction deploy(const Pubkey& program, const Pubkey& authority) {
  return loader_instruction::deploy(kId, program, authority);
}
inline Instruction retract(const Pubkey& program, const Pubkey& authority) {
  return loader_instruction::retract(kId, program, authority);
}
// Returns a list rather than one instruction. How many instructions it holds and their order come
// from loader_instruction::create_buffer.
inline std::vector<Instruction> create_buffer(const Pubkey& payer, const Pubkey& buffer,
                                              std::uint64_t amount, const Pubkey& authority,
                                              std::uint32_t new_size, const Pubkey& recipient) {
  return loader_instruction::create_buffer(kId, payer, buffer, amount, authority, new_size,
                                           recipient);
}

}  // namespace instruction
}  // namespace tavro::sdk::qiv_wasm_v1_loader
