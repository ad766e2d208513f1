#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdk/instruction.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::sdk {

// The instructions of a program loader. Both loaders share one encoding and
// differ only in their program id, so a loader is a value: deployment code
// picks one and builds every step with it. Data is a u32 tag and the kind's
// fields, little-endian:
//
//   Write             tag 0 | offset u32 | length u64 | bytes   (16 + n bytes)
//   SetProgramLength  tag 2 | new_size u32                      (8 bytes)
//   Deploy            tag 3                                     (4 bytes)
//   Retract           tag 4                                     (4 bytes)
struct LoaderInstruction {
  Pubkey program_id;

  // program W; authority S.
  Instruction write(const Pubkey& program, const Pubkey& authority, std::uint32_t offset,
                    std::span<const std::uint8_t> bytes) const;
  // program W; authority S; recipient W.
  Instruction set_program_length(const Pubkey& program, const Pubkey& authority,
                                 std::uint32_t new_size, const Pubkey& recipient) const;
  // program W; authority S.
  Instruction deploy(const Pubkey& program, const Pubkey& authority) const;
  Instruction retract(const Pubkey& program, const Pubkey& authority) const;
  // The system create_account of `buffer` (no data, owned by the loader), then
  // set_program_length of the buffer to `new_size`.
  std::vector<Instruction> create_buffer(const Pubkey& payer, const Pubkey& buffer,
                                         std::uint64_t amount, const Pubkey& authority,
                                         std::uint32_t new_size, const Pubkey& recipient) const;
};

// "RiscVLoader11111111111111111111111111111111"
inline constexpr LoaderInstruction RiscVLoaderInstruction{Pubkey{Pubkey::Bytes{
    0x06, 0x55, 0x48, 0xf1, 0xba, 0x78, 0xcb, 0x52, 0x7f, 0x00, 0xe2, 0xb3, 0xe7, 0x1a, 0xea, 0x5f,
    0x32, 0x4a, 0xca, 0xa5, 0xe7, 0xbb, 0x7a, 0xaf, 0x18, 0x88, 0x1a, 0x8b, 0x00, 0x00, 0x00, 0x00}}};

// "QivWasmV1Loader1111111111111111111111111111"; its program data is a
// program table (sdk/program_table.hpp).
inline constexpr LoaderInstruction QivWasmV1LoaderInstruction{Pubkey{Pubkey::Bytes{
    0x06, 0x13, 0xc2, 0xb8, 0x9c, 0x4e, 0x4f, 0x00, 0xda, 0x45, 0xa2, 0xf8, 0x5c, 0xe8, 0xae, 0xf1,
    0xab, 0xb3, 0xd4, 0x65, 0x5b, 0xbe, 0x6e, 0x31, 0x12, 0x99, 0xdb, 0xe1, 0xb0, 0x00, 0x00, 0x00}}};

}  // namespace tavro::sdk
