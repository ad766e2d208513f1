#pragma once

// Accounts as the client hands them to callers. Every record is written with
// every key present, in declaration order, an absent value as null; a Pubkey
// field as an array of 32 integers, an address held as text as that text.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "sdk/json_codecs.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk::types {

struct AccountInfo {
  std::uint64_t nubrel = 0;  // balance in nubrel
  sdk::Pubkey owner;         // the program that owns the account
  std::vector<std::string> data;
  bool executable = false;
  std::uint64_t rent_epoch = 0;
  std::uint64_t space = 0;  // size of the account's data in bytes

  static constexpr json::RecordInfo json_record{"AccountInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("nubrel", &AccountInfo::nubrel),
      json::field("owner", &AccountInfo::owner),
      json::field("data", &AccountInfo::data),
      json::field("executable", &AccountInfo::executable),
      json::field("rentEpoch", &AccountInfo::rent_epoch),
      json::field("space", &AccountInfo::space),
  };

  json::Value to_json() const;
  // One element per entry: the account's object, or null for an account that
  // does not exist.
  static json::Value option_list_to_json(std::span<const std::optional<AccountInfo>> accounts);
  friend bool operator==(const AccountInfo&, const AccountInfo&) = default;
};

// An account found by owner: its address as 32 integers.
struct OwnerAccount {
  sdk::Pubkey pubkey;
  AccountInfo account;

  static constexpr json::RecordInfo json_record{"OwnerAccount"};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &OwnerAccount::pubkey),
      json::field("account", &OwnerAccount::account),
  };

  json::Value to_json() const;
  // The first element of the owner-accounts pair.
  static json::Value list_to_json_element(std::span<const OwnerAccount> accounts);
  friend bool operator==(const OwnerAccount&, const OwnerAccount&) = default;
};

// An entry of the list of all accounts: its address as Base58 text, unlike
// OwnerAccount.
struct AllAccountsEntry {
  std::string pubkey;
  AccountInfo account;

  static constexpr json::RecordInfo json_record{"AllAccountsEntry"};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &AllAccountsEntry::pubkey),
      json::field("account", &AllAccountsEntry::account),
  };

  json::Value to_json() const;
  static json::Value list_to_json(std::span<const AllAccountsEntry> entries);
  friend bool operator==(const AllAccountsEntry&, const AllAccountsEntry&) = default;
};

struct PaginationInfo {
  bool has_more = false;
  std::optional<std::string> next_cursor;

  static constexpr json::RecordInfo json_record{"PaginationInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("hasMore", &PaginationInfo::has_more),
      json::field("nextCursor", &PaginationInfo::next_cursor, json::optional),
  };

  json::Value to_json() const;
  // The second element of the owner-accounts pair: the object, or null.
  static json::Value to_json_element(const std::optional<PaginationInfo>& pagination);
  friend bool operator==(const PaginationInfo&, const PaginationInfo&) = default;
};

// The accounts of one owner with their paging, written as the two-element
// array [accounts, pagination or null].
json::Value owner_accounts_to_json(std::span<const OwnerAccount> accounts,
                                   const std::optional<PaginationInfo>& pagination);

struct TokenBalance {
  std::string amount;  // as the node gives it
  std::uint8_t decimals = 0;
  std::string ui_amount_string;

  static constexpr json::RecordInfo json_record{"TokenBalance"};
  static constexpr auto json_fields = std::tuple{
      json::field("amount", &TokenBalance::amount),
      json::field("decimals", &TokenBalance::decimals),
      json::field("uiAmountString", &TokenBalance::ui_amount_string),
  };

  json::Value to_json() const;
  friend bool operator==(const TokenBalance&, const TokenBalance&) = default;
};

enum class StakeState : std::uint8_t { Inactive, Activating, Active, Deactivating, Unbonding };

constexpr std::array<std::string_view, 5> json_enum_texts(StakeState) {
  return {"inactive", "activating", "active", "deactivating", "unbonding"};
}

// The state's text as a JSON string.
json::Value to_json(StakeState state);

// The stake record says "nubrels" where the account record says "nubrel".
struct StakeAccountInfo {
  StakeState state = StakeState::Inactive;
  std::uint64_t nubrels = 0;
  std::uint64_t delegated_balance = 0;
  std::uint64_t undelegated_balance = 0;
  std::optional<std::uint64_t> activation_requested;
  std::optional<std::uint64_t> deactivation_requested;
  std::optional<std::string> validator;
  std::string admin_authority;
  std::string withdraw_authority;
  std::optional<std::string> reward_receiver;

  static constexpr json::RecordInfo json_record{"StakeAccountInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("state", &StakeAccountInfo::state),
      json::field("nubrels", &StakeAccountInfo::nubrels),
      json::field("delegatedBalance", &StakeAccountInfo::delegated_balance),
      json::field("undelegatedBalance", &StakeAccountInfo::undelegated_balance),
      json::field("activationRequested", &StakeAccountInfo::activation_requested, json::optional),
      json::field("deactivationRequested", &StakeAccountInfo::deactivation_requested, json::optional),
      json::field("validator", &StakeAccountInfo::validator, json::optional),
      json::field("adminAuthority", &StakeAccountInfo::admin_authority),
      json::field("withdrawAuthority", &StakeAccountInfo::withdraw_authority),
      json::field("rewardReceiver", &StakeAccountInfo::reward_receiver, json::optional),
  };

  json::Value to_json() const;
  friend bool operator==(const StakeAccountInfo&, const StakeAccountInfo&) = default;
};

}  // namespace tavro::cdk::types
