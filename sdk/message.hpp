#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/little_endian.hpp"
#include "sdk/instruction.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/pubkey_map.hpp"

namespace tavro::sdk {

// The unsigned 64-bit prefix of the node's validator configuration hash.
using ConfigHashPrefix = std::uint64_t;

// How many of the message's keys sign, and which are read-only: the first
// `num_required_signatures` keys sign, the last `num_readonly_signed_accounts`
// of those are read-only, and the last `num_readonly_unsigned_accounts` of all
// keys are read-only and do not sign.
struct MessageHeader {
  std::uint8_t num_required_signatures = 0;
  std::uint8_t num_readonly_signed_accounts = 0;
  std::uint8_t num_readonly_unsigned_accounts = 0;

  friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

// An instruction with its program and accounts replaced by indices into the
// message's key list.
struct CompiledInstruction {
  std::uint8_t program_id_index = 0;
  std::vector<std::uint8_t> accounts;
  std::vector<std::uint8_t> data;

  friend bool operator==(const CompiledInstruction&, const CompiledInstruction&) = default;
};

class CompileError {
 public:
  enum class Kind : std::uint8_t { AccountIndexOverflow, UnknownInstructionKey };

  static CompileError account_index_overflow() { return CompileError(Kind::AccountIndexOverflow, {}); }
  static CompileError unknown_instruction_key(const Pubkey& key) {
    return CompileError(Kind::UnknownInstructionKey, key);
  }

  Kind kind() const noexcept { return kind_; }
  // The key that was not found; the zero key for AccountIndexOverflow.
  const Pubkey& key() const noexcept { return key_; }
  // "AccountIndexOverflow", or "UnknownInstructionKey(<key in Base58>)".
  std::string debug() const;
  friend bool operator==(const CompileError&, const CompileError&) = default;

 private:
  CompileError(Kind kind, Pubkey key) : kind_(kind), key_(key) {}
  Kind kind_;
  Pubkey key_;
};

// Every key the instructions name, with its signer and writable flags merged
// over all of its uses, and the optional fee payer.
class CompiledKeys {
 public:
  struct Flags {
    bool is_signer = false;
    bool is_writable = false;
    friend bool operator==(const Flags&, const Flags&) = default;
  };

  static CompiledKeys compile(std::span<const Instruction> instructions,
                              const std::optional<Pubkey>& payer);

  // The header and the key list in message order: the payer, then signing
  // writable, signing read-only, writable, and read-only keys, each group in
  // ascending key order. Fails when a header count exceeds 255 or the list
  // exceeds the 256 keys that 8-bit indices can address.
  std::expected<std::pair<MessageHeader, std::vector<Pubkey>>, CompileError>
  try_into_message_components() &&;

  const std::optional<Pubkey>& payer() const noexcept { return payer_; }
  // How many distinct keys there are, the payer included.
  std::size_t key_count() const noexcept { return key_flags_.size(); }

 private:
  std::optional<Pubkey> payer_;
  // In the order the keys were first named; sorted once, by
  // try_into_message_components.
  PubkeyMap<Flags> key_flags_;
};

// Each key's position in a message's ordered key list, found in one step:
// instructions are compiled against it rather than by searching the list for
// every account they name, which made compilation cost instructions x keys.
// Built once per message.
class AccountKeyIndex {
 public:
  explicit AccountKeyIndex(std::span<const Pubkey> account_keys);

  // The position of `key` as one byte (its first, should the list hold it
  // twice): UnknownInstructionKey when the list lacks it, AccountIndexOverflow
  // when it sits past 255.
  std::expected<std::uint8_t, CompileError> index_of(const Pubkey& key) const {
    const std::uint16_t* position = positions_.find(key);
    if (position != nullptr && *position <= kMaxIndex) [[likely]] {
      return static_cast<std::uint8_t>(*position);
    }
    return std::unexpected(position == nullptr ? CompileError::unknown_instruction_key(key)
                                               : CompileError::account_index_overflow());
  }

 private:
  static constexpr std::uint16_t kMaxIndex = 255;
  // Positions past 255 are all kept as 256: they fail alike.
  PubkeyMap<std::uint16_t> positions_;
};

// Rewrites `instruction` against the ordered key list, which must hold every
// key it names (a missing key is UnknownInstructionKey) at an index below 256.
// The program is looked up first, then each account in order; the first
// failure is returned.
std::expected<CompiledInstruction, CompileError> compile_instruction(
    const Instruction& instruction, std::span<const Pubkey> account_keys);
std::expected<CompiledInstruction, CompileError> compile_instruction(const Instruction& instruction,
                                                                     const AccountKeyIndex& index);
// The same, into `compiled`, whose lists keep their capacity: a writer that
// compiles one instruction after another allocates once, not per instruction.
// On failure `compiled` holds part of the instruction.
std::expected<void, CompileError> compile_instruction_into(const Instruction& instruction,
                                                           const AccountKeyIndex& index,
                                                           CompiledInstruction& compiled);

// The message bytes in two parts, for writers that compile each instruction
// just before writing it: everything up to and including the instruction
// count, then one compiled instruction. Every count must fit its compact-u16
// prefix (compact_u16::fits); the caller checks.
void encode_message_head(core::ByteWriter& writer, const MessageHeader& header,
                         std::span<const Pubkey> account_keys, std::int64_t valid_from,
                         ConfigHashPrefix config_hash_prefix, bool occ, std::size_t instruction_count);
void encode_compiled_instruction(core::ByteWriter& writer, const CompiledInstruction& instruction);

// What a transaction signs.
struct Message {
  MessageHeader header;
  std::vector<Pubkey> account_keys;
  std::int64_t valid_from = 0;  // milliseconds since the Unix epoch
  ConfigHashPrefix config_hash_prefix = 0;
  bool occ = false;  // run under the OCC scheduler
  std::vector<CompiledInstruction> instructions;

  // Compiles `instructions`, with `payer` as key 0 when given. Limits that the
  // caller keeps (at most 256 keys, 255 signers and 255 read-only unsigned
  // keys) stop the operation when broken.
  static Message new_with_valid_from(std::span<const Instruction> instructions,
                                     const std::optional<Pubkey>& payer, std::int64_t valid_from,
                                     ConfigHashPrefix config_hash_prefix, bool occ);
  // The same, stamped with the current time (the ledger's `Message::new`).
  static Message create(std::span<const Instruction> instructions,
                        const std::optional<Pubkey>& payer,
                        ConfigHashPrefix config_hash_prefix, bool occ);

  // True when every list fits its compact-u16 count prefix.
  bool lengths_fit() const noexcept;

  // The wire bytes. Every list must hold at most 65535 items; a longer one
  // stops the operation before anything is allocated.
  std::vector<std::uint8_t> serialize() const;

  friend bool operator==(const Message&, const Message&) = default;

 private:
  friend struct Transaction;
  // Writes the wire bytes to a measuring or writing pass; the caller has
  // checked lengths_fit().
  void encode(core::SizeCounter& writer) const;
  void encode(core::ByteWriter& writer) const;
};

// Milliseconds since the Unix epoch by the system clock, 0 when the count does
// not fit 64 bits; a clock before the epoch stops the operation.
std::int64_t current_time_millis();

}  // namespace tavro::sdk
