/*
 * Records for getBalance. The request is a version and an address; the reply pairs the context
 * with a balance in nubrel. Only version is defaulted when reading, while context and value have
 * no option.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getBalance: params [GetBalanceRequest], result GetBalanceResponse.
namespace tavro::api::get_balance {

struct GetBalanceRequest {
  std::uint16_t version = 0;
  std::string address;  // Base58 public key

  static constexpr json::RecordInfo json_record{"GetBalanceRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetBalanceRequest::version),
      json::field("address", &GetBalanceRequest::address),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct GetBalanceResponse {
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  // A plain integer with no option, so the reply must carry a number here.
  std::uint64_t value = 0;  // nubrel

  static constexpr json::RecordInfo json_record{"GetBalanceResponse", json::NullWord::Null};
  // Only version is json::defaulted; context and value have no option.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetBalanceResponse::version, json::defaulted),
      json::field("context", &GetBalanceResponse::context),
      json::field("value", &GetBalanceResponse::value),
  };

  TAVRO_JSON_READERS(GetBalanceResponse);
  friend bool operator==(const GetBalanceResponse&, const GetBalanceResponse&) = default;
};

}  // namespace tavro::api::get_balance
