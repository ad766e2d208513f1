#pragma once

#include <cstdint>
#include <vector>

#include "sdk/pubkey.hpp"

namespace tavro::sdk {

// One account an instruction reads or writes, with what the transaction must
// grant it: a signature, and permission to change it.
struct AccountMeta {
  Pubkey pubkey;
  bool is_signer = false;
  bool is_writable = false;

  static AccountMeta writable(const Pubkey& key, bool is_signer) { return {key, is_signer, true}; }
  static AccountMeta readonly(const Pubkey& key, bool is_signer) { return {key, is_signer, false}; }

  friend bool operator==(const AccountMeta&, const AccountMeta&) = default;
};

// A call of one program: its accounts, in the program's order, and its data.
struct Instruction {
  Pubkey program_id;
  std::vector<AccountMeta> accounts;
  std::vector<std::uint8_t> data;

  friend bool operator==(const Instruction&, const Instruction&) = default;
};

}  // namespace tavro::sdk
