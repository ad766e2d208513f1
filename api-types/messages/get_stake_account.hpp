/*
 * Describes the stake-account lookup. The request names a public key and a use_frozen flag, and
 * the response's value is either a StakeAccountInfo or empty. The StakeState enum gets its wire
 * texts from json_enum_texts, and stake_state_from_json turns a JSON value back into a state.
 * StakeAccountInfo holds one such state next to its balances and authorities. Unlike the camelCase
 * records elsewhere, every key written or read here is lowercase snake_case.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getStakeAccount: params [GetStakeAccountRequest], result GetStakeAccountResponse.
namespace tavro::api::get_stake_account {

// Backed by uint8_t. Inactive is listed first and is also the state a default-built
// StakeAccountInfo starts in.
enum class StakeState : std::uint8_t { Inactive, Activating, Active, Deactivating, Unbonding };

// Texts follow the enumerator order, so Activating, value 1, sits at index 1 as "activating".
// Adding a state means extending both the enum and this list, and growing its size of 5.
constexpr std::array<std::string_view, 5> json_enum_texts(StakeState) {
  return {"inactive", "activating", "active", "deactivating", "unbonding"};
}

// A state from its text or a single-member object holding null.
json::Result<StakeState> stake_state_from_json(const json::Value& value);

struct GetStakeAccountRequest {
  std::uint16_t version = 0;
  std::string pubkey;  // Base58 public key
  // Sent under the snake_case key use_frozen, not in camelCase.
  bool use_frozen = false;

  static constexpr json::RecordInfo json_record{"GetStakeAccountRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetStakeAccountRequest::version),
      json::field("pubkey", &GetStakeAccountRequest::pubkey),
      json::field("use_frozen", &GetStakeAccountRequest::use_frozen),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct StakeAccountInfo {
  StakeState state = StakeState::Inactive;
  // The three balances are read under the same snake_case names as their members, each as an
  // unsigned 64-bit count with no marker.
  std::uint64_t nubrels = 0;
  std::uint64_t delegated_balance = 0;
  std::uint64_t undelegated_balance = 0;
  // The two request markers and validator are optional keys, while the two authorities below carry
  // no marker.
  std::optional<std::uint64_t> activation_requested;
  std::optional<std::uint64_t> deactivation_requested;
  std::optional<std::string> validator;
  std::string admin_authority;
  std::string withdraw_authority;
  std::optional<std::string> reward_receiver;

  static constexpr json::RecordInfo json_record{"StakeAccountInfo", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("state", &StakeAccountInfo::state),
      json::field("nubrels", &StakeAccountInfo::nubrels),
      json::field("delegated_balance", &StakeAccountInfo::delegated_balance),
      json::field("undelegated_balance", &StakeAccountInfo::undelegated_balance),
      json::field("activation_requested", &StakeAccountInfo::activation_requested, json::optional),
      json::field("deactivation_requested", &StakeAccountInfo::deactivation_requested,
                  json::optional),
      json::field("validator", &StakeAccountInfo::validator, json::optional),
      json::field("admin_authority", &StakeAccountInfo::admin_authority),
      json::field("withdraw_authority", &StakeAccountInfo::withdraw_authority),
      json::field("reward_receiver", &StakeAccountInfo::reward_receiver, json::optional),
  };

  TAVRO_JSON_READERS(StakeAccountInfo);
  friend bool operator==(const StakeAccountInfo&, const StakeAccountInfo&) = default;
};

struct GetStakeAccountResponse {
  rpc_response_context::RpcResponseContext context;
  std::optional<StakeAccountInfo> value;  // none: no stake account

  static constexpr json::RecordInfo json_record{"GetStakeAccountResponse", json::NullWord::Null};
  // Only value is optional; context carries no marker even when the account is missing.
  static constexpr auto json_fields = std::tuple{
      json::field("context", &GetStakeAccountResponse::context),
      json::field("value", &GetStakeAccountResponse::value, json::optional),
  };

  TAVRO_JSON_READERS(GetStakeAccountResponse);
  friend bool operator==(const GetStakeAccountResponse&, const GetStakeAccountResponse&) = default;
};

}  // namespace tavro::api::get_stake_account
