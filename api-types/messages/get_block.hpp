/*
 * Records for getBlock. The request names a block height and may carry a config choosing how much
 * transaction detail comes back. The reply is left as raw JSON for the client to convert, so this
 * file declares no response type.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

// getBlock: params [GetBlockRequest], result any JSON value (null included),
// which the client converts.
namespace tavro::api::get_block {

// How much of each transaction the block reply carries.
enum class TransactionDetails : std::uint8_t { Full, Signatures, None };
constexpr std::array<std::string_view, 3> json_enum_texts(TransactionDetails) {
  return {"full", "signatures", "none"};
}

struct GetBlockConfig {
  // Defaults to Full, so a config that is set but untouched asks for "full".
  TransactionDetails transaction_details = TransactionDetails::Full;

  static constexpr json::RecordInfo json_record{"GetBlockConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("transactionDetails", &GetBlockConfig::transaction_details),
  };

  json::Value to_json() const;
};

struct GetBlockRequest {
  std::uint16_t version = 0;
  std::uint64_t block_height = 0;
  std::optional<GetBlockConfig> config;

  static constexpr json::RecordInfo json_record{"GetBlockRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetBlockRequest::version),
      json::field("blockHeight", &GetBlockRequest::block_height),
      json::field("config", &GetBlockRequest::config, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_block
