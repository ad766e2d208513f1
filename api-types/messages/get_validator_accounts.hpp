/*
 * These records carry the getValidatorAccounts exchange. The client writes the request record as
 * the call's single param. The reply pairs the node's context with a list of per-validator account
 * records, plus an optional epoch and timestamp. Each record's json_fields ties a wire key to the
 * member it fills, and the fields tagged json::optional are paired with std::optional members.
 * Readers and equality are declared here and defined in the matching source file.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getValidatorAccounts: params [GetValidatorAccountsRequest], result
// GetValidatorAccountsResponse. Unlike most of the API, these records spell
// their keys in snake_case.
namespace tavro::api::get_validator_accounts {

// The request is only written: it declares request writers and has no readers or equality.
struct GetValidatorAccountsRequest {
  // This is sent under the "version" key and stays 0 unless the caller sets it.
  std::uint16_t version = 0;
  bool use_frozen = false;

  static constexpr json::RecordInfo json_record{"GetValidatorAccountsRequest", json::NullWord::Null};
  // Each entry ties a wire key to a member. Renaming a member needs no change to the wire form,
  // but changing a key text changes what the node receives.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetValidatorAccountsRequest::version),
      json::field("use_frozen", &GetValidatorAccountsRequest::use_frozen),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// One validator's account. Keys and addresses are kept as the node sent
// them; nothing here parses them.
struct ValidatorAccountInfo {
  // commission is kept apart from commission_rate below, and each is filled from its own key.
  std::uint64_t commission = 0;
  std::string pubkey;
  std::string signing_key;
  std::string withdrawal_key;
  std::uint64_t stake = 0;
  std::string address;
  std::string subdag_sync_address;
  std::string hostname;
  std::string authority_key;
  std::string protocol_key;
  std::string network_key;
  // registration_time and last_update are signed 64-bit, unlike the unsigned counts, so a negative
  // value from the node can be held.
  std::int64_t registration_time = 0;
  std::int64_t last_update = 0;
  // The node writes the map's integer keys as JSON member names.
  std::map<std::uint64_t, std::uint64_t> unbonding_periods;
  std::uint64_t lockup_period = 0;
  std::uint16_t commission_rate = 0;
  // new_commission_rate has the same 16-bit width as commission_rate, but it is tagged optional in
  // json_fields, so it can be left empty.
  std::optional<std::uint16_t> new_commission_rate;
  std::optional<std::uint64_t> earliest_shutdown;

  static constexpr json::RecordInfo json_record{"ValidatorAccountInfo", json::NullWord::Null};
  // Every member has exactly one entry here. A member added without an entry is never filled by
  // the readers and keeps its default.
  static constexpr auto json_fields = std::tuple{
      json::field("commission", &ValidatorAccountInfo::commission),
      json::field("pubkey", &ValidatorAccountInfo::pubkey),
      json::field("signing_key", &ValidatorAccountInfo::signing_key),
      json::field("withdrawal_key", &ValidatorAccountInfo::withdrawal_key),
      json::field("stake", &ValidatorAccountInfo::stake),
      json::field("address", &ValidatorAccountInfo::address),
      json::field("subdag_sync_address", &ValidatorAccountInfo::subdag_sync_address),
      json::field("hostname", &ValidatorAccountInfo::hostname),
      json::field("authority_key", &ValidatorAccountInfo::authority_key),
      json::field("protocol_key", &ValidatorAccountInfo::protocol_key),
      json::field("network_key", &ValidatorAccountInfo::network_key),
      json::field("registration_time", &ValidatorAccountInfo::registration_time),
      json::field("last_update", &ValidatorAccountInfo::last_update),
      json::field("unbonding_periods", &ValidatorAccountInfo::unbonding_periods),
      json::field("lockup_period", &ValidatorAccountInfo::lockup_period),
      json::field("commission_rate", &ValidatorAccountInfo::commission_rate),
      json::field("new_commission_rate", &ValidatorAccountInfo::new_commission_rate, json::optional),
      json::field("earliest_shutdown", &ValidatorAccountInfo::earliest_shutdown, json::optional),
  };

  TAVRO_JSON_READERS(ValidatorAccountInfo);
  // The defaulted equality compares every member in declaration order, including the map and both
  // optionals.
  friend bool operator==(const ValidatorAccountInfo&, const ValidatorAccountInfo&) = default;
};

struct GetValidatorAccountsResponse {
  rpc_response_context::RpcResponseContext context;
  // The accounts are held in the order of the reply's array.
  std::vector<ValidatorAccountInfo> value;
  // epoch and timestamp are both optional, unlike context and value.
  std::optional<std::uint64_t> epoch;
  std::optional<std::uint64_t> timestamp;

  static constexpr json::RecordInfo json_record{"GetValidatorAccountsResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &GetValidatorAccountsResponse::context),
      json::field("value", &GetValidatorAccountsResponse::value),
      json::field("epoch", &GetValidatorAccountsResponse::epoch, json::optional),
      json::field("timestamp", &GetValidatorAccountsResponse::timestamp, json::optional),
  };

  TAVRO_JSON_READERS(GetValidatorAccountsResponse);
  // Equality compares context, the whole account list element by element, and both optionals.
  friend bool operator==(const GetValidatorAccountsResponse&, const GetValidatorAccountsResponse&) = default;
};

}  // namespace tavro::api::get_validator_accounts
