/*
 * Maps one fetched transaction together with its execution metadata. GetTransactionResponse nests
 * Transaction, which nests a TransactionMessage holding its header, key list and instructions, and
 * sits beside TransactionStatusMetadata with the fee, logs and inner instructions. Reading
 * descends record by record, each using its own json_fields table. The key texts there are the
 * exact case the reply uses.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getTransaction: params [GetTransactionRequest], result GetTransactionResponse.
//
// The reply mixes key cases on purpose: the top level says "block_height" and
// "block_time", every record nested in it is camelCase.
namespace tavro::api::get_transaction {

struct GetTransactionRequest {
  std::uint16_t version = 0;
  // The only request field besides version; this call has no config.
  std::string signature;  // Base58 signature

  static constexpr json::RecordInfo json_record{"GetTransactionRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTransactionRequest::version),
      json::field("signature", &GetTransactionRequest::signature),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct MessageHeader {
  // The three header counts are uint8_t, so each ranges from 0 to 255.
  std::uint8_t num_required_signatures = 0;
  std::uint8_t num_readonly_signed_accounts = 0;
  std::uint8_t num_readonly_unsigned_accounts = 0;

  static constexpr json::RecordInfo json_record{"MessageHeader", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("numRequiredSignatures", &MessageHeader::num_required_signatures),
      json::field("numReadonlySignedAccounts", &MessageHeader::num_readonly_signed_accounts),
      json::field("numReadonlyUnsignedAccounts", &MessageHeader::num_readonly_unsigned_accounts),
  };

  TAVRO_JSON_READERS(MessageHeader);
  friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

struct Instruction {
  // Positions in the message's account keys, not checked against its length.
  std::vector<std::uint8_t> accounts;
  std::string data;  // as the node encodes it; not decoded here
  // Read from programIdIndex as a single byte, so its values run from 0 to 255.
  std::uint8_t program_id_index = 0;

  static constexpr json::RecordInfo json_record{"Instruction", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("accounts", &Instruction::accounts),
      json::field("data", &Instruction::data),
      json::field("programIdIndex", &Instruction::program_id_index),
  };

  TAVRO_JSON_READERS(Instruction);
  friend bool operator==(const Instruction&, const Instruction&) = default;
};

struct TransactionMessage {
  // Key texts as the reply gives them, in its order, since instruction account entries refer to
  // them by position.
  std::vector<std::string> account_keys;
  MessageHeader header;
  std::vector<Instruction> instructions;

  static constexpr json::RecordInfo json_record{"TransactionMessage", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("accountKeys", &TransactionMessage::account_keys),
      json::field("header", &TransactionMessage::header),
      json::field("instructions", &TransactionMessage::instructions),
  };

  TAVRO_JSON_READERS(TransactionMessage);
  friend bool operator==(const TransactionMessage&, const TransactionMessage&) = default;
};

struct Transaction {
  std::vector<std::string> signatures;  // texts as the node sends them
  TransactionMessage message;
  // Read from validFrom as a signed 64-bit value with no marker.
  std::int64_t valid_from = 0;

  static constexpr json::RecordInfo json_record{"Transaction", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("signatures", &Transaction::signatures),
      json::field("message", &Transaction::message),
      json::field("validFrom", &Transaction::valid_from),
  };

  TAVRO_JSON_READERS(Transaction);
  friend bool operator==(const Transaction&, const Transaction&) = default;
};

struct InnerInstructionEntry {
  std::uint8_t instruction_index = 0;  // of the outer instruction in the message
  // Reuses the Instruction record, so an inner instruction reads the same accounts, data and
  // programIdIndex keys as an outer one.
  Instruction instruction;

  static constexpr json::RecordInfo json_record{"InnerInstructionEntry", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("instructionIndex", &InnerInstructionEntry::instruction_index),
      json::field("instruction", &InnerInstructionEntry::instruction),
  };

  TAVRO_JSON_READERS(InnerInstructionEntry);
  friend bool operator==(const InnerInstructionEntry&, const InnerInstructionEntry&) = default;
};

struct TransactionStatusMetadata {
  // The execution error as the node wrote it, uninterpreted; null and absent
  // both mean no error.
  std::optional<json::Value> err;
  // fee is the only metadata key with no marker; every other member is optional.
  std::uint64_t fee = 0;
  std::optional<std::vector<std::string>> log_messages;
  // Uses defaulted_optional, like computeUnitsConsumed, while err and logMessages use plain
  // optional.
  std::optional<std::vector<InnerInstructionEntry>> inner_instructions;
  std::optional<std::uint64_t> compute_units_consumed;

  // The array form may end after "logMessages"; the last two then read as none.
  static constexpr json::RecordInfo json_record{"TransactionStatusMetadata", json::NullWord::Null};
  // Because the array form may stop after logMessages, the two defaulted_optional entries must
  // stay last. Moving one before logMessages would change which fields may be missing.
  static constexpr auto json_fields = std::tuple{
      json::field("err", &TransactionStatusMetadata::err, json::optional),
      json::field("fee", &TransactionStatusMetadata::fee),
      json::field("logMessages", &TransactionStatusMetadata::log_messages, json::optional),
      json::field("innerInstructions", &TransactionStatusMetadata::inner_instructions,
                  json::defaulted_optional),
      json::field("computeUnitsConsumed", &TransactionStatusMetadata::compute_units_consumed,
                  json::defaulted_optional),
  };

  TAVRO_JSON_READERS(TransactionStatusMetadata);
  friend bool operator==(const TransactionStatusMetadata&, const TransactionStatusMetadata&) = default;
};

struct GetTransactionResponse {
  // Defaulted, like the version of the other responses that have one.
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  std::uint64_t block_height = 0;
  // Optional, while block_height has no marker, so a reply may leave the time out.
  std::optional<std::int64_t> block_time;
  Transaction transaction;
  // transaction and meta are plain members with no optional marker.
  TransactionStatusMetadata meta;

  static constexpr json::RecordInfo json_record{"GetTransactionResponse", json::NullWord::Null};
  // block_height and block_time are the only snake_case keys in this reply; the nested records all
  // read camelCase keys.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTransactionResponse::version, json::defaulted),
      json::field("context", &GetTransactionResponse::context),
      json::field("block_height", &GetTransactionResponse::block_height),
      json::field("block_time", &GetTransactionResponse::block_time, json::optional),
      json::field("transaction", &GetTransactionResponse::transaction),
      json::field("meta", &GetTransactionResponse::meta),
  };

  TAVRO_JSON_READERS(GetTransactionResponse);
  // Defaulted equality reaches every nested record, so each of them needs its own operator==,
  // which they all declare.
  friend bool operator==(const GetTransactionResponse&, const GetTransactionResponse&) = default;
};

}  // namespace tavro::api::get_transaction
