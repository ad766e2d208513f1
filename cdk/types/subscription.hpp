#pragma once

// The CDK's subscription records, handed to callers by the RPC client. They
// keep the node's snake_case keys and carry every address as text, so they
// mirror the shared ledger records of api-types under names of their own
// (and their own error texts: "struct SubscriptionInstruction", ...).
// Nothing in them is validated when they are read or written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "api-types/shared_types.hpp"
#include "json/record.hpp"

namespace tavro::cdk::types {

enum class SubscriptionKind : std::uint8_t { Persistent, OneShot };

constexpr std::array<std::string_view, 2> json_enum_texts(SubscriptionKind) {
  return {"Persistent", "OneShot"};
}

// The variant's text as a JSON string.
json::Value to_json(SubscriptionKind kind);
// The variant's text, or a single-member object whose value is null.
json::Result<SubscriptionKind> subscription_kind_from_json(const json::Value& value);

struct SubscriptionAccountMeta {
  std::string pubkey;
  bool is_signer = false;
  bool is_writable = false;

  static constexpr json::RecordInfo json_record{"SubscriptionAccountMeta"};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &SubscriptionAccountMeta::pubkey),
      json::field("is_signer", &SubscriptionAccountMeta::is_signer),
      json::field("is_writable", &SubscriptionAccountMeta::is_writable),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(SubscriptionAccountMeta);
  friend bool operator==(const SubscriptionAccountMeta&, const SubscriptionAccountMeta&) = default;
};

struct SubscriptionInstruction {
  std::string program_id;
  std::vector<SubscriptionAccountMeta> accounts;
  std::vector<std::uint8_t> data;  // a JSON array of byte values, never a text

  static constexpr json::RecordInfo json_record{"SubscriptionInstruction"};
  static constexpr auto json_fields = std::tuple{
      json::field("program_id", &SubscriptionInstruction::program_id),
      json::field("accounts", &SubscriptionInstruction::accounts),
      json::field("data", &SubscriptionInstruction::data),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(SubscriptionInstruction);
  friend bool operator==(const SubscriptionInstruction&, const SubscriptionInstruction&) = default;
};

struct Subscription {
  SubscriptionKind kind = SubscriptionKind::Persistent;
  std::string topic;
  std::vector<SubscriptionInstruction> instructions;
  std::string subscriber;
  std::optional<std::string> event_account;
  // Start, then end; a two-element array in JSON, unlike the object form of
  // the workflow lineage's TimestampRange.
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

  // The subscription of a getSubscription reply, field for field.
  static Subscription from_shared(api::shared_types::Subscription shared);

  json::Value to_json() const;
  TAVRO_JSON_READERS(Subscription);
  friend bool operator==(const Subscription&, const Subscription&) = default;
};

}  // namespace tavro::cdk::types
