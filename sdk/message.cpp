#include "sdk/message.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "core/panic.hpp"
#include "sdk/clock.hpp"
#include "sdk/compact_u16.hpp"

namespace tavro::sdk {

std::string CompileError::debug() const {
  switch (kind_) {
    case Kind::AccountIndexOverflow:
      return "AccountIndexOverflow";
    case Kind::UnknownInstructionKey:
      return fmt::format("UnknownInstructionKey({})", key_.to_string());
  }
  return {};
}

CompiledKeys CompiledKeys::compile(std::span<const Instruction> instructions,
                                   const std::optional<Pubkey>& payer) {
  CompiledKeys keys;
  keys.payer_ = payer;
  for (const Instruction& instruction : instructions) {
    keys.key_flags_.try_emplace(instruction.program_id);
    for (const AccountMeta& meta : instruction.accounts) {
      Flags& flags = keys.key_flags_[meta.pubkey];
      flags.is_signer |= meta.is_signer;
      flags.is_writable |= meta.is_writable;
    }
  }
  if (payer) {
    keys.key_flags_[*payer] = Flags{.is_signer = true, .is_writable = true};
  }
  return keys;
}

std::expected<std::pair<MessageHeader, std::vector<Pubkey>>, CompileError>
CompiledKeys::try_into_message_components() && {
  if (payer_) {
    key_flags_.erase(*payer_);
  }
  // The map iterates in key order, so each group comes out sorted.
  std::vector<Pubkey> account_keys;
  account_keys.reserve(key_flags_.size() + (payer_ ? 1 : 0));
  if (payer_) {
    account_keys.push_back(*payer_);
  }
  const auto append_group = [&](bool is_signer, bool is_writable) {
    const std::size_t before = account_keys.size();
    for (const auto& [key, flags] : key_flags_) {
      if (flags.is_signer == is_signer && flags.is_writable == is_writable) {
        account_keys.push_back(key);
      }
    }
    return account_keys.size() - before;
  };
  const std::size_t signed_writable = append_group(true, true);
  const std::size_t signed_readonly = append_group(true, false);
  append_group(false, true);
  const std::size_t unsigned_readonly = append_group(false, false);

  const std::size_t required_signatures = (payer_ ? 1 : 0) + signed_writable + signed_readonly;
  constexpr std::size_t kMaxCount = std::numeric_limits<std::uint8_t>::max();
  // Indices are one byte wide: a 257th key could only be named by truncating.
  constexpr std::size_t kMaxKeys = kMaxCount + 1;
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

namespace {

std::expected<std::uint8_t, CompileError> index_of(const Pubkey& key,
                                                   std::span<const Pubkey> account_keys) {
  const auto it = std::find(account_keys.begin(), account_keys.end(), key);
  if (it == account_keys.end()) {
    return std::unexpected(CompileError::unknown_instruction_key(key));
  }
  const auto index = static_cast<std::size_t>(it - account_keys.begin());
  if (index > std::numeric_limits<std::uint8_t>::max()) {
    return std::unexpected(CompileError::account_index_overflow());
  }
  return static_cast<std::uint8_t>(index);
}

}  // namespace

std::expected<CompiledInstruction, CompileError> compile_instruction(
    const Instruction& instruction, std::span<const Pubkey> account_keys) {
  CompiledInstruction compiled;
  const auto program_index = index_of(instruction.program_id, account_keys);
  if (!program_index) {
    return std::unexpected(program_index.error());
  }
  compiled.program_id_index = *program_index;
  compiled.accounts.reserve(instruction.accounts.size());
  for (const AccountMeta& meta : instruction.accounts) {
    const auto index = index_of(meta.pubkey, account_keys);
    if (!index) {
      return std::unexpected(index.error());
    }
    compiled.accounts.push_back(*index);
  }
  compiled.data = instruction.data;
  return compiled;
}

Message Message::new_with_valid_from(std::span<const Instruction> instructions,
                                     const std::optional<Pubkey>& payer, std::int64_t valid_from,
                                     ConfigHashPrefix config_hash_prefix, bool occ) {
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
  for (const Instruction& instruction : instructions) {
    auto compiled = compile_instruction(instruction, message.account_keys);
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
  return new_with_valid_from(instructions, payer, current_time_millis(), config_hash_prefix, occ);
}

std::int64_t current_time_millis() {
  const auto millis = millis_since_epoch(std::chrono::system_clock::now());
  if (!millis) {
    core::panic("Failed to get current time");
  }
  return *millis;
}

bool Message::lengths_fit() const noexcept {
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
void encode_message(const Message& message, Writer& writer) {
  writer.u8(message.header.num_required_signatures);
  writer.u8(message.header.num_readonly_signed_accounts);
  writer.u8(message.header.num_readonly_unsigned_accounts);
  compact_u16::write(writer, static_cast<std::uint16_t>(message.account_keys.size()));
  for (const Pubkey& key : message.account_keys) {
    writer.bytes(key.bytes());
  }
  writer.i64(message.valid_from);
  writer.u64(message.config_hash_prefix);
  writer.u8(message.occ ? 1 : 0);
  compact_u16::write(writer, static_cast<std::uint16_t>(message.instructions.size()));
  for (const CompiledInstruction& instruction : message.instructions) {
    writer.u8(instruction.program_id_index);
    compact_u16::write(writer, static_cast<std::uint16_t>(instruction.accounts.size()));
    writer.bytes(instruction.accounts);
    compact_u16::write(writer, static_cast<std::uint16_t>(instruction.data.size()));
    writer.bytes(instruction.data);
  }
}

}  // namespace

void Message::encode(core::SizeCounter& writer) const { encode_message(*this, writer); }
void Message::encode(core::ByteWriter& writer) const { encode_message(*this, writer); }

std::vector<std::uint8_t> Message::serialize() const {
  if (!lengths_fit()) {
    core::panic(std::string(compact_u16::LengthError{}.to_string()));
  }
  return core::encode_exact([this](auto& writer) { encode(writer); });
}

}  // namespace tavro::sdk
