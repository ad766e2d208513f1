/*
 * Turns instructions into a signable message. CompiledKeys::compile merges each named key's signer
 * and writable flags, and try_into_message_components orders the keys (payer first, then four flag
 * groups) and counts the header. An AccountKeyIndex then maps each key to its one-byte position so
 * that compile_instruction can rewrite every instruction as indices. Message::new_with_valid_from
 * runs these steps in that order and panics on any failure. Serialization runs one templated
 * encoder for both the measuring SizeCounter and the ByteWriter, after lengths_fit has confirmed
 * that every list fits its compact-u16 prefix.
 */
#include "sdk/message.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "core/panic.hpp"
#include "sdk/clock.hpp"
#include "sdk/compact_u16.hpp"

namespace tavro::sdk {

// The trailing empty return is reached only for a kind value outside the enum's two named cases.
std::string CompileError::debug() const {
  switch (kind_) {
    case Kind::AccountIndexOverflow:
      return "AccountIndexOverflow";
    case Kind::UnknownInstructionKey:
      return fmt::format("UnknownInstructionKey({})", key_.to_string());
  }
  return {};
}

// Program ids enter with no flags, so a key used only as a program stays unsigned and read-only.
// Flags are ORed over every use: a key named read-only in one instruction and writable in another
// ends up writable.
CompiledKeys CompiledKeys::compile(std::span<const Instruction> instructions,
                                   const std::optional<Pubkey>& payer) {
  CompiledKeys keys;
  keys.payer_ = payer;
  for (const Instruction& instruction : instructions) {
    keys.key_flags_.try_emplace(instruction.program_id, Flags{});
    for (const AccountMeta& meta : instruction.accounts) {
      Flags& flags = keys.key_flags_.try_emplace(meta.pubkey, Flags{}).first.value;
      flags.is_signer |= meta.is_signer;
      flags.is_writable |= meta.is_writable;
    }
  }
  if (payer) {
    // The payer's flags are overwritten rather than merged, and the payer is inserted if no
    // instruction names it. When a payer is given, it is therefore always a signing, writable
    // entry.
    keys.key_flags_.try_emplace(*payer, Flags{}).first.value = Flags{.is_signer = true, .is_writable = true};
  }
  return keys;
}

namespace {

// The four groups in message order: signing writable, signing read-only,
// writable, read-only.
int group_of(const CompiledKeys::Flags& flags) {
  // Example: a signer that is not writable gives 1, and a key with neither flag gives 3. The group
  // number is also the sort key and the index into group_sizes.
  return flags.is_signer ? (flags.is_writable ? 0 : 1) : (flags.is_writable ? 2 : 3);
}

}  // namespace

// Rvalue-qualified, so it is called on a temporary CompiledKeys. `ranked` holds pointers into
// key_flags_, which lives until the call returns.
std::expected<std::pair<MessageHeader, std::vector<Pubkey>>, CompileError>
CompiledKeys::try_into_message_components() && {
  // Sorted once, by group and then by key, rather than kept in key order
  // while the flags are merged. The first eight bytes, read most significant
  // first, settle nearly every comparison without a call to memcmp.
  struct Ranked {
    int group;
    std::uint64_t leading;
    const Pubkey* key;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(key_flags_.size());
  for (const auto& entry : key_flags_.entries()) {
    // The payer is left out of the ranking and pushed first below, so it always takes index 0
    // whatever its group.
    if (payer_ != entry.key) {
      std::uint64_t leading = 0;
      for (std::size_t i = 0; i < sizeof leading; ++i) {
        // Packs the first eight bytes most significant first. A key starting 01 02 … gives
        // 0x0102…, so comparing `leading` orders keys by those bytes, and only equal prefixes
        // reach Pubkey's operator<.
        leading = (leading << 8) | entry.key.bytes()[i];
      }
      ranked.push_back({group_of(entry.value), leading, &entry.key});
    }
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.group != b.group) {
      return a.group < b.group;
    }
    return a.leading != b.leading ? a.leading < b.leading : *a.key < *b.key;
  });

  std::vector<Pubkey> account_keys;
  account_keys.reserve(ranked.size() + (payer_ ? 1 : 0));
  if (payer_) {
    account_keys.push_back(*payer_);
  }
  std::size_t group_sizes[4] = {};
  for (const Ranked& key : ranked) {
    account_keys.push_back(*key.key);
    ++group_sizes[key.group];
  }
  const std::size_t signed_readonly = group_sizes[1];
  const std::size_t unsigned_readonly = group_sizes[3];

  // Example: a payer, two signing writable keys and one signing read-only key give 1 + 2 + 1 = 4
  // required signatures, with num_readonly_signed_accounts 1.
  const std::size_t required_signatures = (payer_ ? 1 : 0) + group_sizes[0] + signed_readonly;
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint8_t>::max();
  // Indices are one byte wide: a 257th key could only be named by truncating.
  constexpr std::size_t kMaxKeys = kMaxCount + 1;
  // Checked before the narrowing casts below, so every uint8_t count is exact. 255 signers pass
  // and 256 fail; 256 keys pass because the last one has index 255.
  if (required_signatures > kMaxCount || unsigned_readonly > kMaxCount ||
      account_keys.size() > kMaxKeys) {
    return std::unexpected(CompileError::account_index_overflow());
  }
  const MessageHeader header{
      .num_required_signatures = static_cast<std::uint8_t>(required_signatures),
      .num_readonly_signed_accounts = static_cast<std::uint8_t>(signed_readonly),
      .num_readonly_unsigned_accounts = static_cast<std::uint8_t>(unsigned_readonly),
  };
  return std::pair{header, std::move(account_keys)};
}

// Clamps positions to 256 so they fit uint16_t, and index_of rejects anything above 255. Example:
// a key at position 300 is stored as 256 and reports AccountIndexOverflow.
AccountKeyIndex::AccountKeyIndex(std::span<const Pubkey> account_keys) : positions_(account_keys.size()) {
  constexpr std::size_t kPastOneByte = kMaxIndex + 1;
  for (std::size_t i = 0; i < account_keys.size(); ++i) {
    // A key listed twice keeps its first position, as a search of the list finds it.
    positions_.try_emplace(account_keys[i], static_cast<std::uint16_t>(std::min(i, kPastOneByte)));
  }
}

// If the program lookup fails, `compiled` is left untouched. If an account lookup fails,
// program_id_index and the accounts before the failure are already written, and `data` still holds
// its old bytes. `data` is copied only after every account resolves.
std::expected<void, CompileError> compile_instruction_into(const Instruction& instruction,
                                                           const AccountKeyIndex& index,
                                                           CompiledInstruction& compiled) {
  const auto program_index = index.index_of(instruction.program_id);
  if (!program_index) {
    return std::unexpected(program_index.error());
  }
  compiled.program_id_index = *program_index;
  compiled.accounts.clear();
  for (const AccountMeta& meta : instruction.accounts) {
    const auto account_index = index.index_of(meta.pubkey);
    if (!account_index) {
      return std::unexpected(account_index.error());
    }
    compiled.accounts.push_back(*account_index);
  }
  compiled.data.assign(instruction.data.begin(), instruction.data.end());
  return {};
}

std::expected<CompiledInstruction, CompileError> compile_instruction(const Instruction& instruction,
                                                                     const AccountKeyIndex& index) {
  CompiledInstruction compiled;
  // Reserving the exact count means the push_backs in compile_instruction_into never reallocate.
  compiled.accounts.reserve(instruction.accounts.size());
  if (auto done = compile_instruction_into(instruction, index, compiled); !done) {
    return std::unexpected(done.error());
  }
  return compiled;
}

std::expected<CompiledInstruction, CompileError> compile_instruction(
    const Instruction& instruction, std::span<const Pubkey> account_keys) {
  // Builds a fresh index on every call. A caller compiling many instructions against one list
  // should build the AccountKeyIndex once and use the other overload.
  return compile_instruction(instruction, AccountKeyIndex(account_keys));
}

Message Message::new_with_valid_from(std::span<const Instruction> instructions,
                                     const std::optional<Pubkey>& payer, std::int64_t valid_from,
                                     ConfigHashPrefix config_hash_prefix, bool occ) {
  // Any CompileError here can only be an overflow of the counts or of the 256-key limit, because
  // compile() names every key.
  auto components = CompiledKeys::compile(instructions, payer).try_into_message_components();
  if (!components) {
    core::panic("overflow when compiling message keys");
  }
  Message message;
  message.header = components->first;
  message.account_keys = std::move(components->second);
  message.valid_from = valid_from;
  message.config_hash_prefix = config_hash_prefix;
  message.occ = occ;
  message.instructions.reserve(instructions.size());
  // Built over message.account_keys after the move into the message, so the positions match the
  // stored list exactly.
  const AccountKeyIndex index(message.account_keys);
  for (const Instruction& instruction : instructions) {
    auto compiled = compile_instruction(instruction, index);
    if (!compiled) {
      // The key list holds every key that compile() collected, within 256.
      core::panic("instruction key missing from compiled message keys: " + compiled.error().debug());
    }
    message.instructions.push_back(std::move(*compiled));
  }
  return message;
}

Message Message::create(std::span<const Instruction> instructions,
                        const std::optional<Pubkey>& payer, ConfigHashPrefix config_hash_prefix,
                        bool occ) {
  // Identical to new_with_valid_from, except that valid_from is read from the system clock at the
  // moment of the call.
  return new_with_valid_from(instructions, payer, current_time_millis(), config_hash_prefix, occ);
}

std::int64_t current_time_millis() {
  // Failure of millis_since_epoch is not returned as a value; it panics with a fixed message.
  const auto millis = millis_since_epoch(std::chrono::system_clock::now());
  if (!millis) {
    core::panic("Failed to get current time");
  }
  return *millis;
}

bool Message::lengths_fit() const noexcept {
  // Only the counts that encode writes as compact-u16 prefixes are checked. Header counts and
  // indices are already one byte wide by their type.
  if (!compact_u16::fits(account_keys.size()) || !compact_u16::fits(instructions.size())) {
    return false;
  }
  return std::all_of(instructions.begin(), instructions.end(), [](const CompiledInstruction& ix) {
    return compact_u16::fits(ix.accounts.size()) && compact_u16::fits(ix.data.size());
  });
}

namespace {

// Message bytes, in order (counts are compact-u16, integers little-endian):
//
//   num_required_signatures          1
//   num_readonly_signed_accounts     1
//   num_readonly_unsigned_accounts   1
//   K, account keys                  prefix, 32 x K
//   valid_from                       8, signed
//   config_hash_prefix               8
//   occ                              1 (0 or 1)
//   instruction count                prefix
//   per instruction:
//     program_id_index               1
//     A, account indices             prefix, A
//     D, data                        prefix, D
template <class Writer>
void encode_head(Writer& writer, const MessageHeader& header, std::span<const Pubkey> account_keys,
                 std::int64_t valid_from, ConfigHashPrefix config_hash_prefix, bool occ,
                 std::size_t instruction_count) {
  writer.u8(header.num_required_signatures);
  writer.u8(header.num_readonly_signed_accounts);
  writer.u8(header.num_readonly_unsigned_accounts);
  // The uint16_t casts here and below drop high bits without warning. Callers must have checked
  // compact_u16::fits, as serialize does through lengths_fit.
  compact_u16::write(writer, static_cast<std::uint16_t>(account_keys.size()));
  for (const Pubkey& key : account_keys) {
    writer.bytes(key.bytes());
  }
  writer.i64(valid_from);
  writer.u64(config_hash_prefix);
  writer.u8(occ ? 1 : 0);
  compact_u16::write(writer, static_cast<std::uint16_t>(instruction_count));
}

template <class Writer>
void encode_instruction(Writer& writer, const CompiledInstruction& instruction) {
  // One byte, because try_into_message_components and index_of keep every index at or below 255.
  writer.u8(instruction.program_id_index);
  compact_u16::write(writer, static_cast<std::uint16_t>(instruction.accounts.size()));
  writer.bytes(instruction.accounts);
  compact_u16::write(writer, static_cast<std::uint16_t>(instruction.data.size()));
  writer.bytes(instruction.data);
}

template <class Writer>
void encode_message(const Message& message, Writer& writer) {
  // The header, keys and instruction count come first, then each instruction in the message's
  // order, matching the layout table above.
  encode_head(writer, message.header, message.account_keys, message.valid_from,
              message.config_hash_prefix, message.occ, message.instructions.size());
  for (const CompiledInstruction& instruction : message.instructions) {
    encode_instruction(writer, instruction);
  }
}

}  // namespace

// Public entry points that instantiate the shared templates for ByteWriter only. A streaming
// writer produces the same bytes as Message::encode.
void encode_message_head(core::ByteWriter& writer, const MessageHeader& header,
                         std::span<const Pubkey> account_keys, std::int64_t valid_from,
                         ConfigHashPrefix config_hash_prefix, bool occ, std::size_t instruction_count) {
  encode_head(writer, header, account_keys, valid_from, config_hash_prefix, occ, instruction_count);
}

void encode_compiled_instruction(core::ByteWriter& writer, const CompiledInstruction& instruction) {
  encode_instruction(writer, instruction);
}

// Both overloads run the same template, so the size the SizeCounter measures matches the bytes the
// ByteWriter writes.
void Message::encode(core::SizeCounter& writer) const { encode_message(*this, writer); }
void Message::encode(core::ByteWriter& writer) const { encode_message(*this, writer); }

std::vector<std::uint8_t> Message::serialize() const {
  // Checked first, so that the uint16_t casts in encode can never truncate.
  if (!lengths_fit()) {
    core::panic(std::string(compact_u16::LengthError{}.to_string()));
  }
  // The generic lambda lets encode_exact pass whichever writer it uses, picking the matching
  // private encode overload.
  return core::encode_exact([this](auto& writer) { encode(writer); });
}

}  // namespace tavro::sdk
