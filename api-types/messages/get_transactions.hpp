/*
 * Describes listing recent transactions. The request holds a version and an optional
 * GetTransactionsConfig with paging, encoding and version choices. The response pairs the context
 * with a list of TransactionInfo summaries. Each summary carries a signature, slot and block
 * height, plus an optional time, raw error, memo and version text. Keys are camelCase throughout.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getTransactions: params [GetTransactionsRequest], result GetTransactionsResponse.
namespace tavro::api::get_transactions {

// Every key is left out when its value is absent, so nothing set writes {}.
// The texts go to the node unchanged.
struct GetTransactionsConfig {
  // A uint16_t, so the largest limit this type can ask for is 65535.
  std::optional<std::uint16_t> limit;
  std::optional<std::string> before;
  std::optional<std::string> encoding;
  // A single byte, sent as maxSupportedTransactionVersion.
  std::optional<std::uint8_t> max_supported_transaction_version;

  static constexpr json::RecordInfo json_record{"GetTransactionsConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("limit", &GetTransactionsConfig::limit, json::left_out),
      json::field("before", &GetTransactionsConfig::before, json::left_out),
      json::field("encoding", &GetTransactionsConfig::encoding, json::left_out),
      json::field("maxSupportedTransactionVersion",
                  &GetTransactionsConfig::max_supported_transaction_version, json::left_out),
  };

  json::Value to_json() const;
};

struct GetTransactionsRequest {
  std::uint16_t version = 0;
  std::optional<GetTransactionsConfig> config;

  static constexpr json::RecordInfo json_record{"GetTransactionsRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTransactionsRequest::version),
      json::field("config", &GetTransactionsRequest::config, json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// One recent transaction, summed up.
struct TransactionInfo {
  // signature, slot and blockHeight carry no marker; the other four keys are optional.
  std::string signature;
  std::uint64_t slot = 0;
  std::uint64_t block_height = 0;
  std::optional<std::int64_t> block_time;
  std::optional<json::Value> err;  // as the node wrote it, uninterpreted
  std::optional<std::string> memo;
  std::optional<std::string> version;  // the transaction's version text, not a record version

  static constexpr json::RecordInfo json_record{"TransactionInfo", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("signature", &TransactionInfo::signature),
      json::field("slot", &TransactionInfo::slot),
      json::field("blockHeight", &TransactionInfo::block_height),
      json::field("blockTime", &TransactionInfo::block_time, json::optional),
      json::field("err", &TransactionInfo::err, json::optional),
      json::field("memo", &TransactionInfo::memo, json::optional),
      json::field("version", &TransactionInfo::version, json::optional),
  };

  TAVRO_JSON_READERS(TransactionInfo);
  friend bool operator==(const TransactionInfo&, const TransactionInfo&) = default;
};

// Like the stake and token-balance responses, it has no version member, so no version is read from
// the reply.
struct GetTransactionsResponse {
  rpc_response_context::RpcResponseContext context;
  std::vector<TransactionInfo> value;  // in the reply's order

  static constexpr json::RecordInfo json_record{"GetTransactionsResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &GetTransactionsResponse::context),
      json::field("value", &GetTransactionsResponse::value),
  };

  TAVRO_JSON_READERS(GetTransactionsResponse);
  friend bool operator==(const GetTransactionsResponse&, const GetTransactionsResponse&) = default;
};

}  // namespace tavro::api::get_transactions
