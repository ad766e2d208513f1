/*
 * Records for getAccountsByOwner. A request names an owner, a filter chosen from three variants
 * and an optional page config. The filter is turned into JSON by AccountFilterCodec rather than
 * the generic record writer, because the variant needs a "type" tag merged into its members. The
 * reply lists OwnerAccount entries with optional PaginationInfo. Its next_cursor is meant to be
 * copied into the next request's config "after" key to fetch the following page.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "api-types/shared_types.hpp"
#include "json/record.hpp"

// getAccountsByOwner: params [GetAccountsByOwnerRequest], result
// GetAccountsByOwnerResponse.
namespace tavro::api::get_accounts_by_owner {

// Used only by StakeAccounts::authority to narrow stake accounts by which authority the given key
// holds.
enum class StakeAuthorityKind : std::uint8_t { Staker, Withdrawer, Validator };

// Entries line up position by position with the enumerators: Staker is "staker", Withdrawer is
// "withdrawer" and Validator is "validator". A new kind needs both the array size and a text in
// the same place.
constexpr std::array<std::string_view, 3> json_enum_texts(StakeAuthorityKind) {
  return {"staker", "withdrawer", "validator"};
}

// The filter's variants. Each is written as its own members after a "type"
// member naming it; absent members are left out.
struct ProgramAccounts {
  // The tag text the codec writes as "type"; this variant has no members, so the tag is all it
  // sends.
  static constexpr std::string_view type = "programAccounts";
};

struct TokenAccounts {
  // Left out when unset, so an empty TokenAccounts filter carries no mint key at all.
  std::optional<std::string> mint;

  static constexpr std::string_view type = "tokenAccounts";
  static constexpr json::RecordInfo json_record{"TokenAccounts", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("mint", &TokenAccounts::mint, json::left_out),
  };
};

struct StakeAccounts {
  // Both keys are independent and left out when unset; either, both or neither may be sent.
  std::optional<StakeAuthorityKind> authority;
  std::optional<std::string> validator;

  static constexpr std::string_view type = "stakeAccounts";
  static constexpr json::RecordInfo json_record{"StakeAccounts", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("authority", &StakeAccounts::authority, json::left_out),
      json::field("validator", &StakeAccounts::validator, json::left_out),
  };
};

using AccountFilter = std::variant<ProgramAccounts, TokenAccounts, StakeAccounts>;

// Writes a filter as one object tagged by "type"; filters are never read.
struct AccountFilterCodec {
  // Only a writer is declared because filters travel in requests only; the request's filter field
  // names this codec.
  static json::Value write(const AccountFilter& filter);
};

// Both keys are left out when absent, so nothing set writes {}.
struct GetAccountsByOwnerConfig {
  std::optional<std::uint64_t> limit;
  // Copy PaginationInfo::next_cursor here to continue from the previous page.
  std::optional<std::string> after;  // the cursor of a previous page

  static constexpr json::RecordInfo json_record{"GetAccountsByOwnerConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("limit", &GetAccountsByOwnerConfig::limit, json::left_out),
      json::field("after", &GetAccountsByOwnerConfig::after, json::left_out),
  };

  json::Value to_json() const;
};

struct GetAccountsByOwnerRequest {
  std::uint16_t version = 0;
  std::string owner;  // Base58 public key
  // Has no optional wrapper, so every request carries a filter; a default-constructed variant
  // holds ProgramAccounts.
  AccountFilter filter;
  std::optional<GetAccountsByOwnerConfig> config;

  static constexpr json::RecordInfo json_record{"GetAccountsByOwnerRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetAccountsByOwnerRequest::version),
      json::field("owner", &GetAccountsByOwnerRequest::owner),
      json::field("filter", &GetAccountsByOwnerRequest::filter, json::codec<AccountFilterCodec>),
      json::field("config", &GetAccountsByOwnerRequest::config, json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct OwnerAccount {
  std::string pubkey;  // the account's address, Base58 text
  AccountInfoResponseValue account;

  static constexpr json::RecordInfo json_record{"OwnerAccount", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &OwnerAccount::pubkey),
      json::field("account", &OwnerAccount::account),
  };

  TAVRO_JSON_READERS(OwnerAccount);
  friend bool operator==(const OwnerAccount&, const OwnerAccount&) = default;
};

struct PaginationInfo {
  // Both keys of this record are snake_case, unlike the camelCase request keys.
  bool has_more = false;
  // Marked json::optional.
  std::optional<std::string> next_cursor;  // for the next request's "after"

  static constexpr json::RecordInfo json_record{"PaginationInfo", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("has_more", &PaginationInfo::has_more),
      json::field("next_cursor", &PaginationInfo::next_cursor, json::optional),
  };

  TAVRO_JSON_READERS(PaginationInfo);
  friend bool operator==(const PaginationInfo&, const PaginationInfo&) = default;
};

struct GetAccountsByOwnerResponse {
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  // Each entry pairs the account's key with its value, in the same shape as AllAccountsEntry.
  std::vector<OwnerAccount> value;  // in the reply's order
  std::optional<PaginationInfo> pagination;

  static constexpr json::RecordInfo json_record{"GetAccountsByOwnerResponse", json::NullWord::Null};
  // version alone is json::defaulted; when it takes its default it is the 0 set above. pagination
  // is optional, so a reply may carry no paging data.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetAccountsByOwnerResponse::version, json::defaulted),
      json::field("context", &GetAccountsByOwnerResponse::context),
      json::field("value", &GetAccountsByOwnerResponse::value),
      json::field("pagination", &GetAccountsByOwnerResponse::pagination, json::optional),
  };

  TAVRO_JSON_READERS(GetAccountsByOwnerResponse);
  friend bool operator==(const GetAccountsByOwnerResponse&, const GetAccountsByOwnerResponse&) = default;
};

}  // namespace tavro::api::get_accounts_by_owner
