/*
 * Records for getAllAccounts. The request has no key or filter, only a version and an optional
 * config of encoding and data inclusion, both left out when unset. The reply is the context plus a
 * flat list of AllAccountsEntry, each pairing an address with the account value type from
 * shared_types. This record has no version and no pagination fields, unlike the by-owner reply.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "api-types/shared_types.hpp"
#include "json/record.hpp"

// getAllAccounts: params [GetAllAccountsRequest], result GetAllAccountsResponse.
namespace tavro::api::get_all_accounts {

// Both keys are left out when absent, so nothing set writes {}.
struct GetAllAccountsConfig {
  std::optional<std::string> encoding;
  // Held as std::optional<bool>, so three states are possible: unset sends nothing, while false
  // and true are both sent.
  std::optional<bool> include_data;

  static constexpr json::RecordInfo json_record{"GetAllAccountsConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("encoding", &GetAllAccountsConfig::encoding, json::left_out),
      json::field("includeData", &GetAllAccountsConfig::include_data, json::left_out),
  };

  json::Value to_json() const;
};

struct GetAllAccountsRequest {
  std::uint16_t version = 0;
  // Left out when unset, so a bare request writes only the version.
  std::optional<GetAllAccountsConfig> config;

  static constexpr json::RecordInfo json_record{"GetAllAccountsRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetAllAccountsRequest::version),
      json::field("config", &GetAllAccountsRequest::config, json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct AllAccountsEntry {
  std::string pubkey;  // the account's address, Base58 text
  // The same account value type that getAccountInfo returns, read the same way.
  AccountInfoResponseValue account;

  static constexpr json::RecordInfo json_record{"AllAccountsEntry", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &AllAccountsEntry::pubkey),
      json::field("account", &AllAccountsEntry::account),
  };

  TAVRO_JSON_READERS(AllAccountsEntry);
  friend bool operator==(const AllAccountsEntry&, const AllAccountsEntry&) = default;
};

struct GetAllAccountsResponse {
  rpc_response_context::RpcResponseContext context;
  // No pagination field exists here; the list is taken as the node returns it.
  std::vector<AllAccountsEntry> value;

  static constexpr json::RecordInfo json_record{"GetAllAccountsResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &GetAllAccountsResponse::context),
      json::field("value", &GetAllAccountsResponse::value),
  };

  TAVRO_JSON_READERS(GetAllAccountsResponse);
  friend bool operator==(const GetAllAccountsResponse&, const GetAllAccountsResponse&) = default;
};

}  // namespace tavro::api::get_all_accounts
