#pragma once

// The ledger records that the node's API embeds in its replies: read only,
// with the node's snake_case keys ("rentEpoch" aside) and addresses as text,
// which nothing here validates.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/record.hpp"

namespace tavro::api {

namespace shared_types {

enum class SubscriptionKind : std::uint8_t { Persistent, OneShot };

constexpr std::array<std::string_view, 2> json_enum_texts(SubscriptionKind) {
  return {"Persistent", "OneShot"};
}

struct AccountMeta {
  std::string pubkey;
  bool is_signer = false;
  bool is_writable = false;

  static constexpr json::RecordInfo json_record{"AccountMeta"};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &AccountMeta::pubkey),
      json::field("is_signer", &AccountMeta::is_signer),
      json::field("is_writable", &AccountMeta::is_writable),
  };

  TAVRO_JSON_READERS(AccountMeta);
  friend bool operator==(const AccountMeta&, const AccountMeta&) = default;
};

struct Instruction {
  std::string program_id;
  std::vector<AccountMeta> accounts;
  std::vector<std::uint8_t> data;  // a JSON array of byte values, not a text

  static constexpr json::RecordInfo json_record{"Instruction"};
  static constexpr auto json_fields = std::tuple{
      json::field("program_id", &Instruction::program_id),
      json::field("accounts", &Instruction::accounts),
      json::field("data", &Instruction::data),
  };

  TAVRO_JSON_READERS(Instruction);
  friend bool operator==(const Instruction&, const Instruction&) = default;
};

struct Subscription {
  SubscriptionKind kind = SubscriptionKind::Persistent;
  std::string topic;
  std::vector<Instruction> instructions;
  std::string subscriber;
  std::optional<std::string> event_account;
  // Start, then end.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> timestamp_range;

  static constexpr json::RecordInfo json_record{"Subscription"};
  static constexpr auto json_fields = std::tuple{
      json::field("kind", &Subscription::kind),
      json::field("topic", &Subscription::topic),
      json::field("instructions", &Subscription::instructions),
      json::field("subscriber", &Subscription::subscriber),
      json::field("event_account", &Subscription::event_account, json::optional),
      json::field("timestamp_range", &Subscription::timestamp_range, json::optional),
  };

  TAVRO_JSON_READERS(Subscription);
  // The value of the member being read: the same as from_json.
  static json::Result<Subscription> from_map_value(const json::Value& value);
  friend bool operator==(const Subscription&, const Subscription&) = default;
};

json::Result<SubscriptionKind> subscription_kind_from_json(const json::Value& value);

}  // namespace shared_types

// One account as the node gives it.
struct AccountInfoResponseValue {
  std::uint64_t nubrel = 0;
  std::string owner;  // the owning program's address, Base58 text
  std::vector<std::string> data;
  bool executable = false;
  std::uint64_t rent_epoch = 0;
  std::uint64_t space = 0;

  static constexpr json::RecordInfo json_record{"AccountInfoResponseValue"};
  static constexpr auto json_fields = std::tuple{
      json::field("nubrel", &AccountInfoResponseValue::nubrel),
      json::field("owner", &AccountInfoResponseValue::owner),
      json::field("data", &AccountInfoResponseValue::data),
      json::field("executable", &AccountInfoResponseValue::executable),
      json::field("rentEpoch", &AccountInfoResponseValue::rent_epoch),
      json::field("space", &AccountInfoResponseValue::space, json::codec<json::Usize>),
  };

  TAVRO_JSON_READERS(AccountInfoResponseValue);
  // The value of the member being read: the same as from_json.
  static json::Result<AccountInfoResponseValue> from_map_value(const json::Value& value);
  // Null is no account; any other value is read as an account.
  static json::Result<std::optional<AccountInfoResponseValue>> option_from_json(
      const json::Value& value);
  // An array whose elements are each an account or null.
  static json::Result<std::vector<std::optional<AccountInfoResponseValue>>> option_list_from_json(
      const json::Value& value);
  friend bool operator==(const AccountInfoResponseValue&, const AccountInfoResponseValue&) = default;
};

}  // namespace tavro::api
