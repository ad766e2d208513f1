#include "cdk/transaction/builder.hpp"

#include <algorithm>
#include <limits>
#include <span>
#include <utility>

#include "core/little_endian.hpp"
#include "sdk/compact_u16.hpp"
#include "sdk/message.hpp"
#include "sdk/signature.hpp"

namespace tavro::cdk::transaction {
namespace {

// Counts and lengths are written as compact-u16; the builder caps them at
// 32767, below the format's own limit, and says so in its own words.
constexpr std::size_t kMaxCompactLength = 32767;

bool fits(std::size_t length) { return length <= kMaxCompactLength; }

TavroError array_too_large() { return TavroError::transaction("Array too large (max 32767 items)"); }

// Indices are single bytes: a message names at most 256 keys.
constexpr std::size_t kMaxKeys = 256;

// The bytes of a message whose every list fits its prefix, or more: the
// buffer is reserved once, before the first instruction is written.
std::size_t message_size_bound(std::size_t key_count, std::span<const Instruction> instructions) {
  constexpr std::size_t kPrefix = 3;
  std::size_t size = 3 + kPrefix + key_count * sdk::Pubkey::kSize + 8 + 8 + 1 + kPrefix;
  for (const auto& instruction : instructions) {
    size += 1 + kPrefix + instruction.accounts.size() + kPrefix + instruction.data.size();
  }
  return size;
}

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
// order it always has, so that its failures keep their texts. The message is
// written as each instruction is compiled, into one buffer, so that a build
// allocates a fixed few times however many instructions it holds.
Result<void> TransactionBuilder::write_message(std::vector<std::uint8_t>& out) const {
  auto keys = sdk::CompiledKeys::compile(instructions, payer);
  const std::size_t key_count = keys.key_count();  // the payer is among them
  if (!fits(key_count)) {
    return fail(array_too_large());
  }
  // Refuse what 8-bit indices and header counts cannot hold rather than wrap it.
  if (key_count > kMaxKeys) {
    return fail(TavroError::transaction(
        fmt::format("Too many account keys: {} (max 256)", key_count)));
  }
  const auto components = std::move(keys).try_into_message_components();
  if (!components) {
    // Within 256 keys, only a header count over 255 overflows.
    return fail(TavroError::transaction("Too many accounts of one kind for the message header (max 255)"));
  }
  const auto& [header, account_keys] = *components;
  if (!fits(instructions.size())) {
    return fail(array_too_large());
  }

  out.reserve(out.size() + message_size_bound(account_keys.size(), instructions));
  core::ByteWriter writer(out);
  sdk::encode_message_head(writer, header, account_keys, valid_from, config_hash_prefix, occ,
                           instructions.size());
  const sdk::AccountKeyIndex index(account_keys);
  sdk::CompiledInstruction compiled;  // one for all: its lists keep their capacity
  for (const auto& instruction : instructions) {
    if (auto done = sdk::compile_instruction_into(instruction, index, compiled); !done) {
      // Every key was collected above; kept for the builder's own texts.
      const sdk::Pubkey& missing = done.error().key();
      return fail(TavroError::transaction(
          missing == instruction.program_id
              ? fmt::format("Program ID not found in accounts: {}", missing)
              : fmt::format("Account not found: {}", missing)));
    }
    if (!fits(compiled.accounts.size())) {
      return fail(array_too_large());
    }
    if (!fits(compiled.data.size())) {
      return fail(array_too_large());
    }
    sdk::encode_compiled_instruction(writer, compiled);
  }
  return {};
}

Result<std::vector<std::uint8_t>> TransactionBuilder::build() const {
  std::vector<std::uint8_t> message;
  if (auto written = write_message(message); !written) {
    return fail(written.error());
  }
  return message;
}

namespace {

// A transaction of one signature starts with its count, 1 (one byte of
// compact-u16), and the signature's 64 bytes.
constexpr std::size_t kOneSignatureSize = 1 + sdk::Signature::kSize;

}  // namespace

// The bytes that serialize_transaction gives for one signature and the
// message, made without copying the message into a second buffer: it is
// written after room left for the count and the signature, and signed where
// it lies.
template <class Sign>
Result<std::vector<std::uint8_t>> TransactionBuilder::signed_once(Sign&& sign) const {
  std::vector<std::uint8_t> transaction(kOneSignatureSize);
  if (auto written = write_message(transaction); !written) {
    return fail(written.error());
  }
  const Result<sdk::Signature> signature =
      sign(std::span<const std::uint8_t>(transaction).subspan(kOneSignatureSize));
  if (!signature) {
    return fail(signature.error());
  }
  transaction[0] = 1;
  std::ranges::copy(signature->bytes(), transaction.begin() + 1);
  return transaction;
}

Result<std::vector<std::uint8_t>> TransactionBuilder::sign(const Keyring& keyring) const {
  return signed_once([&](std::span<const std::uint8_t> message) -> Result<sdk::Signature> {
    if (!account_index) {
      return keyring.sign(message);
    }
    // Key pair indices are 32-bit: a wider index names no pair, and is
    // reported in full rather than narrowed onto another pair.
    if (*account_index > std::numeric_limits<std::uint32_t>::max()) {
      return fail(TavroError::keyring(fmt::format("Keypair index {} not found", *account_index)));
    }
    return keyring.sign_with_keypair(message, static_cast<std::uint32_t>(*account_index));
  });
}

Result<std::vector<std::uint8_t>> TransactionBuilder::sign_with_keypair(
    const Keyring& keyring, std::uint32_t keypair_index) const {
  return signed_once([&](std::span<const std::uint8_t> message) {
    return keyring.sign_with_keypair(message, keypair_index);
  });
}

Result<std::vector<std::uint8_t>> serialize_transaction(
    std::span<const std::span<const std::uint8_t>> signatures, std::span<const std::uint8_t> message) {
  if (!fits(signatures.size())) {
    return fail(array_too_large());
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
