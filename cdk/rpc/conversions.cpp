/*
 * Turns the node's JSON transaction replies into the types records by walking the value tree
 * member by member. The first missing or invalid field fails the whole conversion with an RPC
 * error of code 0 whose text names that field's path. The rpc::conversions helpers do the lookups
 * and integer checks that the try_from functions build on. TransactionWithMeta reads signatures,
 * account keys, instructions, header, validFrom and then the optional meta in that order, so the
 * first fault in that order is the one reported.
 */
#include "cdk/rpc/conversions.hpp"

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cdk/types/transaction.hpp"
#include "json/errors.hpp"
#include "json/record.hpp"
#include "json/writer.hpp"

namespace tavro::cdk {

using rpc::conversions::as_i64;
using rpc::conversions::as_u64;
using rpc::conversions::member;

namespace {

// No HTTP status and code 0 mark these as failures of reading the reply, not errors sent by the
// node.
TavroError conversion_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = 0, .message = std::move(message)});
}

// The path is the dotted place in the reply, as in "missing or invalid field: meta.fee".
std::unexpected<TavroError> missing_or_invalid(std::string_view path) {
  return fail(conversion_error(fmt::format("missing or invalid field: {}", path)));
}

// Absent or null: the member gives no value.
const json::Value* non_null_member(const json::Value& value, std::string_view key) {
  const json::Value* item = member(value, key);
  return item == nullptr || item->is_null() ? nullptr : item;
}

// parse_u8 with the path that a missing or invalid member is reported by.
Result<std::uint8_t> parse_u8_at(const json::Value& object, std::string_view key,
                                 std::string_view path) {
  // A fraction, a negative number or a non-number all count as invalid here, since as_u64 takes
  // only non-negative integers.
  const json::Value* item = member(object, key);
  const std::optional<std::uint64_t> number = item ? as_u64(*item) : std::nullopt;
  if (!number) {
    return missing_or_invalid(path);
  }
  // The out-of-range text uses the bare key, not the path: a programIdIndex of 300 reads
  // "programIdIndex out of range: 300".
  if (*number > std::numeric_limits<std::uint8_t>::max()) {
    return fail(conversion_error(fmt::format("{} out of range: {}", key, *number)));
  }
  return static_cast<std::uint8_t>(*number);
}

// One entry of "innerInstructions".
Result<types::InnerInstruction> inner_instruction_try_from(const json::Value& entry) {
  // "index" stands in only when "instructionIndex" is absent, not when it is null.
  const json::Value* index_member = member(entry, "instructionIndex");
  // A null "instructionIndex" is kept and then fails as invalid.
  if (index_member == nullptr) {
    index_member = member(entry, "index");
  }
  const std::optional<std::uint64_t> index =
      index_member ? as_u64(*index_member) : std::nullopt;
  if (!index) {
    return missing_or_invalid("innerInstruction.instructionIndex");
  }
  // An index of 256 or more fails here rather than being cut down to eight bits.
  if (*index > std::numeric_limits<std::uint8_t>::max()) {
    return fail(conversion_error(fmt::format("innerInstruction.instructionIndex out of range: {}", *index)));
  }
  const json::Value* instruction = member(entry, "instruction");
  if (instruction == nullptr) {
    return missing_or_invalid("innerInstruction.instruction");
  }
  // A faulty instruction fails with CompiledInstruction's own text.
  auto compiled = types::CompiledInstruction::try_from(*instruction);
  if (!compiled) {
    return fail(std::move(compiled.error()));
  }
  return types::InnerInstruction{.instruction_index = static_cast<std::uint8_t>(*index),
                                 .instruction = std::move(*compiled)};
}

}  // namespace

namespace rpc::conversions {

// The member `key` of `value`; nothing when it has none or is not an object.
const json::Value* member(const json::Value& value, std::string_view key) {
  // A non-object value, including null or an array, has no members.
  if (!value.is_object()) {
    return nullptr;
  }
  // A linear scan that returns the first member of that name in members_of order.
  for (const auto& [name, item] : json::members_of(value)) {
    if (name == key) {
      return &item;
    }
  }
  return nullptr;
}

// A non-negative JSON integer, however the tree holds it.
std::optional<std::uint64_t> as_u64(const json::Value& value) {
  if (value.is_number_unsigned()) {
    return value.get_ref<const json::Value::number_unsigned_t&>();
  }
  // A signed integer counts only when it is not negative: -1 gives nothing.
  if (value.is_number_integer()) {
    const std::int64_t number = value.get_ref<const json::Value::number_integer_t&>();
    if (number >= 0) {
      return static_cast<std::uint64_t>(number);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> as_i64(const json::Value& value) {
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get_ref<const json::Value::number_unsigned_t&>();
    // An unsigned value above the int64 maximum, such as 2^63, gives nothing rather than wrapping
    // negative.
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    return value.get_ref<const json::Value::number_integer_t&>();
  }
  return std::nullopt;
}


Result<std::int64_t> required_i64(const json::Value& object, std::string_view key) {
  const json::Value* item = member(object, key);
  const std::optional<std::int64_t> number = item ? as_i64(*item) : std::nullopt;
  if (!number) {
    // The error names the bare key; callers wanting a dotted path put their own in its place.
    return missing_or_invalid(key);
  }
  return *number;
}

Result<std::uint8_t> parse_u8(const json::Value& object, std::string_view key) {
  return parse_u8_at(object, key, key);
}

}  // namespace rpc::conversions

namespace types {

Result<MessageHeader> MessageHeader::try_from(const json::Value& header) {
  using rpc::conversions::parse_u8;
  MessageHeader out;
  // The three counts are read in order and the first failure is returned as it is.
  auto required = parse_u8(header, "numRequiredSignatures");
  if (!required) {
    return fail(std::move(required.error()));
  }
  auto readonly_signed = parse_u8(header, "numReadonlySignedAccounts");
  if (!readonly_signed) {
    return fail(std::move(readonly_signed.error()));
  }
  auto readonly_unsigned = parse_u8(header, "numReadonlyUnsignedAccounts");
  if (!readonly_unsigned) {
    return fail(std::move(readonly_unsigned.error()));
  }
  return MessageHeader{.num_required_signatures = *required,
                       .num_readonly_signed_accounts = *readonly_signed,
                       .num_readonly_unsigned_accounts = *readonly_unsigned};
}

Result<CompiledInstruction> CompiledInstruction::try_from(const json::Value& instruction) {
  const json::Value* accounts_member = member(instruction, "accounts");
  if (accounts_member == nullptr) {
    return missing_or_invalid("instruction.accounts");
  }
  // A failure to read the list is wrapped with the path "instruction.accounts" and the reader's
  // own message.
  auto accounts = json::from_json<std::vector<std::uint8_t>>(*accounts_member);
  if (!accounts) {
    return fail(conversion_error(fmt::format("invalid instruction.accounts: {}", accounts.error().message)));
  }
  const json::Value* data = member(instruction, "data");
  // The data is kept as the string the node sent; nothing here decodes it.
  if (data == nullptr || !data->is_string()) {
    return missing_or_invalid("instruction.data");
  }
  // Only a missing or invalid index is renamed by its path; an index of 256
  // or more keeps its own out-of-range text.
  auto program_id_index = parse_u8_at(instruction, "programIdIndex", "instruction.programIdIndex");
  if (!program_id_index) {
    return fail(std::move(program_id_index.error()));
  }
  return CompiledInstruction{.program_id_index = *program_id_index,
                             .accounts = std::move(*accounts),
                             .data = data->get_ref<const json::Value::string_t&>()};
}

Result<TransactionStatusMetadata> TransactionStatusMetadata::try_from(const json::Value& meta) {
  TransactionStatusMetadata out;
  // An absent or null list leaves inner_instructions empty, while an empty array gives an empty
  // list, so the two stay distinguishable.
  if (const json::Value* inner = non_null_member(meta, "innerInstructions")) {
    if (!inner->is_array()) {
      return fail(conversion_error("meta.innerInstructions is not an array"));
    }
    auto& list = out.inner_instructions.emplace();
    list.reserve(inner->size());
    for (const json::Value& entry : inner->get_ref<const json::Value::array_t&>()) {
      auto converted = inner_instruction_try_from(entry);
      if (!converted) {
        return fail(std::move(converted.error()));
      }
      list.push_back(std::move(*converted));
    }
  }
  // Absent or null logs leave log_messages unset; any other value must read as a list of strings.
  if (const json::Value* logs = non_null_member(meta, "logMessages")) {
    auto messages = json::from_json<std::vector<std::string>>(*logs);
    if (!messages) {
      return fail(conversion_error(fmt::format("invalid meta.logMessages: {}", messages.error().message)));
    }
    out.log_messages = std::move(*messages);
  }
  // Whatever the node gives as the error is kept as its JSON text, a string
  // with its quotation marks.
  if (const json::Value* err = non_null_member(meta, "err")) {
    out.err = json::compact_text(*err);
  }
  // The fee is required: a null, negative or absent fee fails as missing or invalid.
  const json::Value* fee = member(meta, "fee");
  const std::optional<std::uint64_t> fee_value = fee ? as_u64(*fee) : std::nullopt;
  if (!fee_value) {
    return missing_or_invalid("meta.fee");
  }
  out.fee = *fee_value;
  // An unusable count is no count, not a failure.
  if (const json::Value* units = member(meta, "computeUnitsConsumed")) {
    out.compute_units_consumed = as_u64(*units);
  }
  return out;
}

Result<TransactionWithMeta> TransactionWithMeta::try_from(const json::Value& value) {
  const json::Value* transaction = member(value, "transaction");
  if (transaction == nullptr) {
    return missing_or_invalid("transaction");
  }

  const json::Value* signatures_member = member(*transaction, "signatures");
  // An empty signatures array is accepted and yields no signatures.
  if (signatures_member == nullptr || !signatures_member->is_array()) {
    return missing_or_invalid("transaction.signatures");
  }
  std::vector<sdk::Signature> signatures;
  signatures.reserve(signatures_member->size());
  for (const json::Value& entry : signatures_member->get_ref<const json::Value::array_t&>()) {
    if (!entry.is_string()) {
      return missing_or_invalid("transaction.signatures entry");
    }
    // Every entry must parse as a signature; the first one that does not fails the conversion.
    auto signature = sdk::Signature::from_str(entry.get_ref<const json::Value::string_t&>());
    if (!signature) {
      return fail(conversion_error(
          fmt::format("invalid transaction signature: {}", sdk::to_string(signature.error()))));
    }
    signatures.push_back(*signature);
  }

  const json::Value* message = member(*transaction, "message");
  if (message == nullptr) {
    return missing_or_invalid("transaction.message");
  }
  const json::Value* keys_member = member(*message, "accountKeys");
  if (keys_member == nullptr || !keys_member->is_array()) {
    return missing_or_invalid("transaction.message.accountKeys");
  }
  std::vector<sdk::Pubkey> account_keys;
  account_keys.reserve(keys_member->size());
  for (const json::Value& entry : keys_member->get_ref<const json::Value::array_t&>()) {
    if (!entry.is_string()) {
      return missing_or_invalid("transaction.message.accountKeys entry");
    }
    auto key = sdk::Pubkey::from_str(entry.get_ref<const json::Value::string_t&>());
    if (!key) {
      return fail(conversion_error(fmt::format("invalid account key: {}", sdk::to_string(key.error()))));
    }
    account_keys.push_back(*key);
  }

  const json::Value* instructions_member = member(*message, "instructions");
  if (instructions_member == nullptr || !instructions_member->is_array()) {
    return missing_or_invalid("transaction.message.instructions");
  }
  std::vector<CompiledInstruction> instructions;
  instructions.reserve(instructions_member->size());
  for (const json::Value& entry : instructions_member->get_ref<const json::Value::array_t&>()) {
    auto instruction = CompiledInstruction::try_from(entry);
    if (!instruction) {
      return fail(std::move(instruction.error()));
    }
    instructions.push_back(std::move(*instruction));
  }

  const json::Value* header_member = member(*message, "header");
  if (header_member == nullptr) {
    return missing_or_invalid("transaction.message.header");
  }
  auto header = MessageHeader::try_from(*header_member);
  if (!header) {
    return fail(std::move(header.error()));
  }

  // validFrom is read from the transaction object, not the message, and any failure is reported
  // under its full path instead of the bare key.
  const auto valid_from = rpc::conversions::required_i64(*transaction, "validFrom");
  if (!valid_from) {
    return missing_or_invalid("transaction.validFrom");
  }

  std::optional<TransactionStatusMetadata> meta;
  // A null or absent meta gives a record without metadata; a present one must convert fully or the
  // whole transaction fails.
  if (const json::Value* meta_member = non_null_member(value, "meta")) {
    auto converted = TransactionStatusMetadata::try_from(*meta_member);
    if (!converted) {
      return fail(std::move(converted.error()));
    }
    meta = std::move(*converted);
  }

  return TransactionWithMeta{
      .transaction = TransactionData{.signatures = std::move(signatures),
                                     .message = TransactionMessage{.header = *header,
                                                                   .account_keys = std::move(account_keys),
                                                                   .instructions = std::move(instructions)},
                                     .valid_from = *valid_from},
      .meta = std::move(meta)};
}

}  // namespace types

}  // namespace tavro::cdk
