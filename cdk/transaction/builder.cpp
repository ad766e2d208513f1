#include "cdk/transaction/builder.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/little_endian.hpp"

namespace tavro::cdk::transaction {
namespace {

// Counts and lengths are written as compact-u16 but capped at 32767, which
// keeps every prefix at three bytes or fewer.
constexpr std::size_t kMaxCompactLength = 32767;

Result<void> check_length(std::size_t length) {
  if (length > kMaxCompactLength) {
    return fail(TavroError::transaction("Array too large (max 32767 items)"));
  }
  return {};
}

void write_length(core::ByteWriter& out, std::size_t length) {
  auto value = static_cast<std::uint32_t>(length);
  while (value >= 0x80) {
    out.u8(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.u8(static_cast<std::uint8_t>(value));
}

struct KeyEntry {
  sdk::Pubkey pubkey;
  bool is_signer;
  bool is_writable;

  // Signer-writable, signer-read-only, writable, neither.
  int order_class() const { return is_signer ? (is_writable ? 0 : 1) : (is_writable ? 2 : 3); }
};

}  // namespace

TransactionBuilder& TransactionBuilder::add_instruction(Instruction instruction) {
  instructions.push_back(std::move(instruction));
  return *this;
}

TransactionBuilder& TransactionBuilder::add_transfer_instruction(const sdk::Pubkey& from,
                                                                 const sdk::Pubkey& to,
                                                                 std::uint64_t nubrel) {
  return add_instruction(transfer_instruction(from, to, nubrel));
}

Result<std::vector<std::uint8_t>> TransactionBuilder::build() const {
  // Distinct keys with their merged flags, the payer first.
  std::vector<KeyEntry> keys{{payer, true, true}};
  std::unordered_map<sdk::Pubkey, std::size_t> position{{payer, 0}};
  auto list = [&](const sdk::Pubkey& key, bool is_signer, bool is_writable) {
    auto [it, inserted] = position.try_emplace(key, keys.size());
    if (inserted) {
      keys.push_back({key, is_signer, is_writable});
    } else {
      keys[it->second].is_signer |= is_signer;
      keys[it->second].is_writable |= is_writable;
    }
  };
  for (const auto& instruction : instructions) {
    for (const auto& meta : instruction.accounts) {
      list(meta.pubkey, meta.is_signer, meta.is_writable);
    }
    if (!position.contains(instruction.program_id)) {
      list(instruction.program_id, false, false);
    }
  }

  std::sort(keys.begin() + 1, keys.end(), [](const KeyEntry& a, const KeyEntry& b) {
    const int ca = a.order_class(), cb = b.order_class();
    return ca != cb ? ca < cb : a.pubkey < b.pubkey;
  });

  if (auto checked = check_length(keys.size()); !checked) {
    return fail(checked.error());
  }
  // Indices and header counts are single bytes in this format: refuse what
  // cannot be written rather than wrap it.
  if (keys.size() > 256) {
    return fail(TavroError::transaction(
        fmt::format("Too many account keys: {} (max 256)", keys.size())));
  }
  std::size_t signers = 0, readonly_signed = 0, readonly_unsigned = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    position[keys[i].pubkey] = i;
    signers += keys[i].is_signer;
    readonly_signed += keys[i].is_signer && !keys[i].is_writable;
    readonly_unsigned += !keys[i].is_signer && !keys[i].is_writable;
  }
  if (signers > 255 || readonly_unsigned > 255) {
    return fail(TavroError::transaction("Too many accounts of one kind for the message header (max 255)"));
  }

  std::vector<std::uint8_t> message;
  core::ByteWriter out(message);
  out.u8(static_cast<std::uint8_t>(signers));
  out.u8(static_cast<std::uint8_t>(readonly_signed));
  out.u8(static_cast<std::uint8_t>(readonly_unsigned));
  write_length(out, keys.size());
  for (const auto& key : keys) {
    out.bytes(key.pubkey.bytes());
  }
  out.i64(valid_from);
  out.u64(config_hash_prefix);
  out.u8(occ ? 1 : 0);

  if (auto checked = check_length(instructions.size()); !checked) {
    return fail(checked.error());
  }
  write_length(out, instructions.size());
  for (const auto& instruction : instructions) {
    const auto program = position.find(instruction.program_id);
    if (program == position.end()) {
      return fail(TavroError::transaction(
          fmt::format("Program ID not found in accounts: {}", instruction.program_id)));
    }
    std::vector<std::uint8_t> indices;
    indices.reserve(instruction.accounts.size());
    for (const auto& meta : instruction.accounts) {
      const auto account = position.find(meta.pubkey);
      if (account == position.end()) {
        return fail(TavroError::transaction(fmt::format("Account not found: {}", meta.pubkey)));
      }
      indices.push_back(static_cast<std::uint8_t>(account->second));
    }
    out.u8(static_cast<std::uint8_t>(program->second));
    if (auto checked = check_length(indices.size()); !checked) {
      return fail(checked.error());
    }
    write_length(out, indices.size());
    out.bytes(indices);
    if (auto checked = check_length(instruction.data.size()); !checked) {
      return fail(checked.error());
    }
    write_length(out, instruction.data.size());
    out.bytes(instruction.data);
  }
  return message;
}

Result<std::vector<std::uint8_t>> serialize_transaction(
    std::span<const std::span<const std::uint8_t>> signatures, std::span<const std::uint8_t> message) {
  if (auto checked = check_length(signatures.size()); !checked) {
    return fail(checked.error());
  }
  std::vector<std::uint8_t> transaction;
  transaction.reserve(3 + signatures.size() * 64 + message.size());
  core::ByteWriter out(transaction);
  write_length(out, signatures.size());
  for (const auto signature : signatures) {
    if (signature.size() != 64) {
      return fail(TavroError::transaction("Invalid signature length"));
    }
    out.bytes(signature);
  }
  out.bytes(message);
  return transaction;
}

}  // namespace tavro::cdk::transaction
