/*
 * Records for the getAccountInfo call. GetAccountInfoRequest carries an address and an optional
 * GetAccountInfoConfig, which may in turn hold a DataSliceConfig. Each type's json_fields tuple
 * pairs a JSON key with the member it maps to. AccountInfoResponse is the reading side: it pairs
 * the reply context with the account value type from shared_types, which other calls also use.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "api-types/shared_types.hpp"
#include "json/record.hpp"

// getAccountInfo: params [GetAccountInfoRequest], result AccountInfoResponse.
//
// Unlike most configurations, this one and its members are written as null
// when absent rather than left out.
namespace tavro::api::get_account_info {

// Neither bound has a field option, so a slice that is set but never assigned still sends offset 0
// and length 0.
struct DataSliceConfig {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;

  static constexpr json::RecordInfo json_record{"DataSliceConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("offset", &DataSliceConfig::offset),
      json::field("length", &DataSliceConfig::length),
  };

  json::Value to_json() const;
};

struct GetAccountInfoConfig {
  // The nested config is written through DataSliceConfig::to_json, so it follows the same null
  // rule as its parent.
  std::optional<DataSliceConfig> data_slice;
  std::optional<std::string> min_context_slot;  // a JSON text, not a number

  static constexpr json::RecordInfo json_record{"GetAccountInfoConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("dataSlice", &GetAccountInfoConfig::data_slice),
      json::field("minContextSlot", &GetAccountInfoConfig::min_context_slot),
  };

  json::Value to_json() const;
};

// Only config can be absent here; address is sent exactly as given, with no Base58 check in this
// record.
struct GetAccountInfoRequest {
  std::uint16_t version = 0;
  std::string address;  // Base58 public key
  std::optional<GetAccountInfoConfig> config;

  static constexpr json::RecordInfo json_record{"GetAccountInfoRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetAccountInfoRequest::version),
      json::field("address", &GetAccountInfoRequest::address),
      json::field("config", &GetAccountInfoRequest::config),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct AccountInfoResponse {
  rpc_response_context::RpcResponseContext context;
  std::optional<AccountInfoResponseValue> value;  // none: no account at the address

  static constexpr json::RecordInfo json_record{"AccountInfoResponse", json::NullWord::Null};
  // value is the only field in this record marked json::optional; context has no option.
  static constexpr auto json_fields = std::tuple{
      json::field("context", &AccountInfoResponse::context),
      json::field("value", &AccountInfoResponse::value, json::optional),
  };

  TAVRO_JSON_READERS(AccountInfoResponse);
  // Defaulted equality compares context first and then value, so two replies for a missing account
  // are equal when their contexts match.
  friend bool operator==(const AccountInfoResponse&, const AccountInfoResponse&) = default;
};

}  // namespace tavro::api::get_account_info
