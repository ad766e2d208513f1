/*
 * Describes what the client returns about transactions: the message view with its header and
 * compiled instructions, status metadata, full responses, blocks, and short per-signature
 * summaries and statuses. Each record pairs its members with camelCase keys in a json_fields table
 * in member order, and its to_json in transaction.cpp writes from that table. Records nest:
 * TransactionData holds a TransactionMessage, which holds a MessageHeader and
 * CompiledInstructions, and a block holds TransactionWithMeta entries. Raw block JSON enters
 * through the try_from conversions, which return the Result of cdk/error.hpp, while SignatureInfo
 * reads through JSON readers returning json::Result.
 */
#pragma once

// Transactions, their status metadata, blocks and signature statuses as the
// client hands them to callers. MessageHeader and CompiledInstruction here
// are the node's JSON view of a transaction, not the wire form of
// sdk/message.hpp. Signature fields are written as arrays of 64 integers and
// Pubkey fields as arrays of 32; every other signature is text.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "cdk/error.hpp"
#include "json/record.hpp"
#include "sdk/json_codecs.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::cdk::types {

// The try_from conversions below read the node's raw block JSON; they are
// defined with the other conversions of replies in cdk/rpc/conversions.cpp.

struct MessageHeader {
  // Each count is a uint8_t, so it holds 0 to 255, and a default header has all three at zero.
  std::uint8_t num_required_signatures = 0;
  std::uint8_t num_readonly_signed_accounts = 0;
  std::uint8_t num_readonly_unsigned_accounts = 0;

  static constexpr json::RecordInfo json_record{"MessageHeader"};
  static constexpr auto json_fields = std::tuple{
      json::field("numRequiredSignatures", &MessageHeader::num_required_signatures),
      json::field("numReadonlySignedAccounts", &MessageHeader::num_readonly_signed_accounts),
      json::field("numReadonlyUnsignedAccounts", &MessageHeader::num_readonly_unsigned_accounts),
  };

  // Defined in transaction.cpp as a call to json::to_json(*this), which writes from json_fields.
  json::Value to_json() const;
  // Returns the Result of cdk/error.hpp, not json::Result.
  static Result<MessageHeader> try_from(const json::Value& header);
  friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

// Indices are uint8_t, so an instruction can refer to at most the first 256 account keys, 0 to
// 255.
struct CompiledInstruction {
  std::uint8_t program_id_index = 0;   // into the message's account keys
  std::vector<std::uint8_t> accounts;  // indices into the message's account keys
  std::string data;                    // as the node gives it

  static constexpr json::RecordInfo json_record{"CompiledInstruction"};
  static constexpr auto json_fields = std::tuple{
      json::field("programIdIndex", &CompiledInstruction::program_id_index),
      json::field("accounts", &CompiledInstruction::accounts),
      json::field("data", &CompiledInstruction::data),
  };

  json::Value to_json() const;
  static Result<CompiledInstruction> try_from(const json::Value& instruction);
  friend bool operator==(const CompiledInstruction&, const CompiledInstruction&) = default;
};

// Pairs one compiled instruction with the index of the instruction it belongs to; it has no
// try_from of its own.
struct InnerInstruction {
  std::uint8_t instruction_index = 0;  // the transaction's instruction it belongs to
  CompiledInstruction instruction;

  static constexpr json::RecordInfo json_record{"InnerInstruction"};
  static constexpr auto json_fields = std::tuple{
      json::field("instructionIndex", &InnerInstruction::instruction_index),
      json::field("instruction", &InnerInstruction::instruction),
  };

  json::Value to_json() const;
  friend bool operator==(const InnerInstruction&, const InnerInstruction&) = default;
};

struct TransactionMessage {
  // A nested header record, whose three counts sit inside this object under the header key.
  MessageHeader header;
  std::vector<sdk::Pubkey> account_keys;
  std::vector<CompiledInstruction> instructions;

  static constexpr json::RecordInfo json_record{"TransactionMessage"};
  static constexpr auto json_fields = std::tuple{
      json::field("header", &TransactionMessage::header),
      json::field("accountKeys", &TransactionMessage::account_keys),
      json::field("instructions", &TransactionMessage::instructions),
  };

  json::Value to_json() const;
  friend bool operator==(const TransactionMessage&, const TransactionMessage&) = default;
};

struct TransactionData {
  std::vector<sdk::Signature> signatures;
  // The message carries the account keys that every instruction index refers to.
  TransactionMessage message;
  // Signed 64-bit, unlike the unsigned counters around it; zero by default.
  std::int64_t valid_from = 0;  // milliseconds

  static constexpr json::RecordInfo json_record{"TransactionData"};
  static constexpr auto json_fields = std::tuple{
      json::field("signatures", &TransactionData::signatures),
      json::field("message", &TransactionData::message),
      json::field("validFrom", &TransactionData::valid_from),
  };

  json::Value to_json() const;
  friend bool operator==(const TransactionData&, const TransactionData&) = default;
};

struct TransactionStatusMetadata {
  std::uint64_t fee = 0;
  // The node's error value as compact JSON text; absent when the transaction
  // succeeded.
  std::optional<std::string> err;
  // An absent list and an empty list are different values and compare unequal.
  std::optional<std::vector<std::string>> log_messages;
  // Optional like the log list, so absent and empty are told apart.
  std::optional<std::vector<InnerInstruction>> inner_instructions;
  // Optional, so an absent count is a different value from a count of zero.
  std::optional<std::uint64_t> compute_units_consumed;

  static constexpr json::RecordInfo json_record{"TransactionStatusMetadata"};
  static constexpr auto json_fields = std::tuple{
      json::field("fee", &TransactionStatusMetadata::fee),
      json::field("err", &TransactionStatusMetadata::err, json::optional),
      json::field("logMessages", &TransactionStatusMetadata::log_messages, json::optional),
      json::field("innerInstructions", &TransactionStatusMetadata::inner_instructions, json::optional),
      json::field("computeUnitsConsumed", &TransactionStatusMetadata::compute_units_consumed,
                  json::optional),
  };

  json::Value to_json() const;
  static Result<TransactionStatusMetadata> try_from(const json::Value& meta);
  // Defaulted equality compares the optional lists element by element.
  friend bool operator==(const TransactionStatusMetadata&, const TransactionStatusMetadata&) = default;
};

struct TransactionResponse {
  std::uint64_t block_height = 0;
  // Optional here, while BlockInfo holds block_time as a plain int64 that defaults to zero.
  std::optional<std::int64_t> block_time;
  // Required here, whereas TransactionWithMeta keeps its metadata optional.
  TransactionStatusMetadata meta;
  TransactionData transaction;

  static constexpr json::RecordInfo json_record{"TransactionResponse"};
  static constexpr auto json_fields = std::tuple{
      json::field("blockHeight", &TransactionResponse::block_height),
      json::field("blockTime", &TransactionResponse::block_time, json::optional),
      json::field("meta", &TransactionResponse::meta),
      json::field("transaction", &TransactionResponse::transaction),
  };

  json::Value to_json() const;
  // Equality reaches through meta and transaction into every nested member.
  friend bool operator==(const TransactionResponse&, const TransactionResponse&) = default;
};

// One transaction of a block.
struct TransactionWithMeta {
  TransactionData transaction;
  // Optional, so a block entry without metadata still holds its transaction data.
  std::optional<TransactionStatusMetadata> meta;

  static constexpr json::RecordInfo json_record{"TransactionWithMeta"};
  static constexpr auto json_fields = std::tuple{
      json::field("transaction", &TransactionWithMeta::transaction),
      json::field("meta", &TransactionWithMeta::meta, json::optional),
  };

  json::Value to_json() const;
  // One element of a block's "transactions" array, with full details.
  static Result<TransactionWithMeta> try_from(const json::Value& value);
  // Two entries are equal only when both their data and their optional metadata match, absent
  // against absent included.
  friend bool operator==(const TransactionWithMeta&, const TransactionWithMeta&) = default;
};

struct BlockInfo {
  // The blockhash as text, not a fixed-size hash type.
  std::string blockhash;
  std::uint64_t block_height = 0;
  std::int64_t block_time = 0;
  // Both lists are optional and independent, so the type allows full transactions, signatures
  // alone, both or neither.
  std::optional<std::vector<TransactionWithMeta>> transactions;
  std::optional<std::vector<std::string>> signatures;

  static constexpr json::RecordInfo json_record{"BlockInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("blockhash", &BlockInfo::blockhash),
      json::field("blockHeight", &BlockInfo::block_height),
      json::field("blockTime", &BlockInfo::block_time),
      json::field("transactions", &BlockInfo::transactions, json::optional),
      json::field("signatures", &BlockInfo::signatures, json::optional),
  };

  json::Value to_json() const;
  // An absent transactions list differs from an empty one under this equality.
  friend bool operator==(const BlockInfo&, const BlockInfo&) = default;
};

struct TransactionInfo {
  std::string signature;
  // Keyed by slot, where SignatureInfo keys its position as blockHeight.
  std::uint64_t slot = 0;
  std::optional<std::int64_t> block_time;
  std::optional<std::string> err;
  std::optional<std::string> version;

  static constexpr json::RecordInfo json_record{"TransactionInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("signature", &TransactionInfo::signature),
      json::field("slot", &TransactionInfo::slot),
      json::field("blockTime", &TransactionInfo::block_time, json::optional),
      json::field("err", &TransactionInfo::err, json::optional),
      json::field("version", &TransactionInfo::version, json::optional),
  };

  json::Value to_json() const;
  // One object per transaction, in span order; an empty span gives an empty array.
  static json::Value list_to_json(std::span<const TransactionInfo> transactions);
  friend bool operator==(const TransactionInfo&, const TransactionInfo&) = default;
};

struct SignatureStatus {
  std::uint64_t slot = 0;
  bool executed = false;
  std::optional<std::string> err;  // present only when the transaction failed

  static constexpr json::RecordInfo json_record{"SignatureStatus"};
  static constexpr auto json_fields = std::tuple{
      json::field("slot", &SignatureStatus::slot),
      json::field("executed", &SignatureStatus::executed),
      json::field("err", &SignatureStatus::err, json::optional),
  };

  json::Value to_json() const;
  // One element per entry: the status's object, or null for a signature that
  // the node does not know.
  static json::Value option_list_to_json(std::span<const std::optional<SignatureStatus>> statuses);
  // Defaulted equality compares slot, executed and err in that order.
  friend bool operator==(const SignatureStatus&, const SignatureStatus&) = default;
};

// Read straight from the node's "getSignaturesForAddress" result.
struct SignatureInfo {
  std::string signature;
  std::uint64_t block_height = 0;
  // A plain int64 defaulting to zero, unlike the optional blockTime of TransactionInfo.
  std::int64_t block_time = 0;
  // Optional error text, the same form as in TransactionInfo.
  std::optional<std::string> err;

  static constexpr json::RecordInfo json_record{"SignatureInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("signature", &SignatureInfo::signature),
      json::field("blockHeight", &SignatureInfo::block_height),
      json::field("blockTime", &SignatureInfo::block_time),
      json::field("err", &SignatureInfo::err, json::optional),
  };

  json::Value to_json() const;
  static json::Value list_to_json(std::span<const SignatureInfo> signatures);
  // Declares the readers defined in transaction.cpp; this is the only record of the file that
  // reads JSON through them.
  TAVRO_JSON_READERS(SignatureInfo);
  // An array of records, each in either form; the first failing element fails
  // the whole list.
  static json::Result<std::vector<SignatureInfo>> list_from_json(const json::Value& value);
  friend bool operator==(const SignatureInfo&, const SignatureInfo&) = default;
};

// A short outcome per signature, with executed and an optional error text but no slot.
struct ConfirmedTransaction {
  std::string signature;
  bool executed = false;
  std::optional<std::string> err;

  static constexpr json::RecordInfo json_record{"ConfirmedTransaction"};
  static constexpr auto json_fields = std::tuple{
      json::field("signature", &ConfirmedTransaction::signature),
      json::field("executed", &ConfirmedTransaction::executed),
      json::field("err", &ConfirmedTransaction::err, json::optional),
  };

  json::Value to_json() const;
  friend bool operator==(const ConfirmedTransaction&, const ConfirmedTransaction&) = default;
};

// Only a signature and a block number, written through list_to_json as an array.
struct TriggeredTransaction {
  std::string signature;
  // Keyed blockNumber, a third key name beside the slot and blockHeight of the other records.
  std::uint64_t block_number = 0;

  static constexpr json::RecordInfo json_record{"TriggeredTransaction"};
  static constexpr auto json_fields = std::tuple{
      json::field("signature", &TriggeredTransaction::signature),
      json::field("blockNumber", &TriggeredTransaction::block_number),
  };

  json::Value to_json() const;
  // An array of objects in span order, empty for an empty span.
  static json::Value list_to_json(std::span<const TriggeredTransaction> transactions);
  friend bool operator==(const TriggeredTransaction&, const TriggeredTransaction&) = default;
};

struct FeeResponse {
  // Optional, so absent is a different value from a fee of zero.
  std::optional<std::uint64_t> value;

  static constexpr json::RecordInfo json_record{"FeeResponse"};
  static constexpr auto json_fields = std::tuple{
      json::field("value", &FeeResponse::value, json::optional),
  };

  json::Value to_json() const;
  friend bool operator==(const FeeResponse&, const FeeResponse&) = default;
};

// Whether a blockhash is still valid, with the slot the node answered at.
struct IsBlockhashValidResponse {
  std::uint64_t slot = 0;
  // False by default, so a default-built response reads as invalid.
  bool value = false;

  static constexpr json::RecordInfo json_record{"IsBlockhashValidResponse"};
  static constexpr auto json_fields = std::tuple{
      json::field("slot", &IsBlockhashValidResponse::slot),
      json::field("value", &IsBlockhashValidResponse::value),
  };

  json::Value to_json() const;
  friend bool operator==(const IsBlockhashValidResponse&, const IsBlockhashValidResponse&) = default;
};

}  // namespace tavro::cdk::types
