#include "cdk/transaction/builder.hpp"

#include <limits>
#include <utility>

#include "core/little_endian.hpp"
#include "sdk/compact_u16.hpp"
#include "sdk/message.hpp"

namespace tavro::cdk::transaction {
namespace {

// Counts and lengths are written as compact-u16; the builder caps them at
// 32767, below the format's own limit, and says so in its own words.
constexpr std::size_t kMaxCompactLength = 32767;

Result<void> check_length(std::size_t length) {
  if (length > kMaxCompactLength) {
    return fail(TavroError::transaction("Array too large (max 32767 items)"));
  }
  return {};
}

// Indices are single bytes: a message names at most 256 keys.
constexpr std::size_t kMaxKeys = 256;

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

// The ledger's message compiler orders the keys and compiles the
// instructions; the builder checks its own limits between the steps, in the
// order it always has, so that its failures keep their texts.
Result<std::vector<std::uint8_t>> TransactionBuilder::build() const {
  auto keys = sdk::CompiledKeys::compile(instructions, payer);
  const std::size_t key_count = keys.key_count();  // the payer is among them
  if (auto checked = check_length(key_count); !checked) {
    return fail(checked.error());
  }
  // Refuse what 8-bit indices and header counts cannot hold rather than wrap it.
  if (key_count > kMaxKeys) {
    return fail(TavroError::transaction(
        fmt::format("Too many account keys: {} (max 256)", key_count)));
  }
  auto components = std::move(keys).try_into_message_components();
  if (!components) {
    // Within 256 keys, only a header count over 255 overflows.
    return fail(TavroError::transaction("Too many accounts of one kind for the message header (max 255)"));
  }

  sdk::Message message{
      .header = components->first,
      .account_keys = std::move(components->second),
      .valid_from = valid_from,
      .config_hash_prefix = config_hash_prefix,
      .occ = occ,
  };
  if (auto checked = check_length(instructions.size()); !checked) {
    return fail(checked.error());
  }
  message.instructions.reserve(instructions.size());
  const sdk::AccountKeyIndex index(message.account_keys);
  for (const auto& instruction : instructions) {
    auto compiled = sdk::compile_instruction(instruction, index);
    if (!compiled) {
      // Every key was collected above; kept for the builder's own texts.
      const sdk::Pubkey& missing = compiled.error().key();
      return fail(TavroError::transaction(
          missing == instruction.program_id
              ? fmt::format("Program ID not found in accounts: {}", missing)
              : fmt::format("Account not found: {}", missing)));
    }
    if (auto checked = check_length(compiled->accounts.size()); !checked) {
      return fail(checked.error());
    }
    if (auto checked = check_length(compiled->data.size()); !checked) {
      return fail(checked.error());
    }
    message.instructions.push_back(std::move(*compiled));
  }
  return message.serialize();
}

namespace {

Result<std::vector<std::uint8_t>> signed_transaction(std::span<const std::uint8_t> message,
                                                     const Result<sdk::Signature>& signature) {
  if (!signature) {
    return fail(signature.error());
  }
  const std::span<const std::uint8_t> signatures[] = {signature->bytes()};
  return serialize_transaction(signatures, message);
}

}  // namespace

Result<std::vector<std::uint8_t>> TransactionBuilder::sign(const Keyring& keyring) const {
  auto message = build();
  if (!message) {
    return message;
  }
  if (!account_index) {
    return signed_transaction(*message, keyring.sign(*message));
  }
  // Key pair indices are 32-bit: a wider index names no pair, and is reported
  // in full rather than narrowed onto another pair.
  if (*account_index > std::numeric_limits<std::uint32_t>::max()) {
    return fail(TavroError::keyring(fmt::format("Keypair index {} not found", *account_index)));
  }
  return signed_transaction(
      *message, keyring.sign_with_keypair(*message, static_cast<std::uint32_t>(*account_index)));
}

Result<std::vector<std::uint8_t>> TransactionBuilder::sign_with_keypair(
    const Keyring& keyring, std::uint32_t keypair_index) const {
  auto message = build();
  if (!message) {
    return message;
  }
  return signed_transaction(*message, keyring.sign_with_keypair(*message, keypair_index));
}

Result<std::vector<std::uint8_t>> serialize_transaction(
    std::span<const std::span<const std::uint8_t>> signatures, std::span<const std::uint8_t> message) {
  if (auto checked = check_length(signatures.size()); !checked) {
    return fail(checked.error());
  }
  std::vector<std::uint8_t> transaction;
  transaction.reserve(3 + signatures.size() * 64 + message.size());
  core::ByteWriter out(transaction);
  // Checked above: the count fits 15 bits.
  sdk::compact_u16::write(out, static_cast<std::uint16_t>(signatures.size()));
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
