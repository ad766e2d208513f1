#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "api-types/shared_types.hpp"
#include "json/record.hpp"

// getMultipleAccounts: params [GetMultipleAccountsRequest], result MultipleAccountsResponse.
namespace tavro::api::get_multiple_accounts {

struct GetMultipleAccountsRequest {
  std::uint16_t version = 0;
  std::vector<std::string> addresses;  // Base58 public keys, in the caller's order

  static constexpr json::RecordInfo json_record{"GetMultipleAccountsRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetMultipleAccountsRequest::version),
      json::field("addresses", &GetMultipleAccountsRequest::addresses),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct MultipleAccountsResponse {
  rpc_response_context::RpcResponseContext context;
  // In the node's order, none where no account exists; never matched against
  // the addresses sent.
  std::vector<std::optional<AccountInfoResponseValue>> value;

  static constexpr json::RecordInfo json_record{"MultipleAccountsResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &MultipleAccountsResponse::context),
      json::field("value", &MultipleAccountsResponse::value),
  };

  TAVRO_JSON_READERS(MultipleAccountsResponse);
  friend bool operator==(const MultipleAccountsResponse&, const MultipleAccountsResponse&) = default;
};

}  // namespace tavro::api::get_multiple_accounts
