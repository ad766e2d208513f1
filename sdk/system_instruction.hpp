#pragma once

#include <cstdint>

#include "sdk/instruction.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::sdk {

namespace system_program {
// The system program's id: 32 zero bytes ("11111111111111111111111111111111").
inline constexpr Pubkey kId{};
}  // namespace system_program

// Instructions of the system program. Data is a u32 tag and the kind's
// fixed-width little-endian fields:
//
//   CreateAccount  tag 0 | amount u64 | space u64 | owner 32   (52 bytes)
//   Transfer       tag 2 | amount u64                           (12 bytes)
namespace system_instruction {

// Creates account `to` funded with `amount` nubrel from `from`, with `space`
// bytes of data owned by `owner`. Both accounts sign.
Instruction create_account(const Pubkey& from, const Pubkey& to, std::uint64_t amount,
                           std::uint64_t space, const Pubkey& owner);

// Moves `amount` nubrel from `from`, which signs, to `to`.
Instruction transfer(const Pubkey& from, const Pubkey& to, std::uint64_t amount);

}  // namespace system_instruction
}  // namespace tavro::sdk
