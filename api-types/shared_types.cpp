/*
 * Defines the readers for the shared ledger records. It also adds thin wrappers over the generic
 * json::from_json for a subscription, its kind, a single account, an optional account and a list
 * of optional accounts.
 */
#include "api-types/shared_types.hpp"

namespace tavro::api {
namespace shared_types {

TAVRO_JSON_DEFINE_READERS(AccountMeta)

TAVRO_JSON_DEFINE_READERS(Instruction)

TAVRO_JSON_DEFINE_READERS(Subscription)
json::Result<Subscription> Subscription::from_map_value(const json::Value& value) {
  // This forwards to the record's own reader with no extra checks.
  return from_json(value);
}

json::Result<SubscriptionKind> subscription_kind_from_json(const json::Value& value) {
  // The accepted texts are those that json_enum_texts lists for SubscriptionKind.
  return json::from_json<SubscriptionKind>(value);
}

}  // namespace shared_types

TAVRO_JSON_DEFINE_READERS(AccountInfoResponseValue)
json::Result<AccountInfoResponseValue> AccountInfoResponseValue::from_map_value(
    const json::Value& value) {
  // This forwards to the record's own reader, just as Subscription's wrapper does.
  return from_json(value);
}
json::Result<std::optional<AccountInfoResponseValue>> AccountInfoResponseValue::option_from_json(
    const json::Value& value) {
  // The optional wrapping is handled by the generic reader, not by this record.
  return json::from_json<std::optional<AccountInfoResponseValue>>(value);
}
json::Result<std::vector<std::optional<AccountInfoResponseValue>>>
AccountInfoResponseValue::option_list_from_json(const json::Value& value) {
  // Each element goes through the same optional reading as option_from_json.
  return json::from_json<std::vector<std::optional<AccountInfoResponseValue>>>(value);
}

}  // namespace tavro::api
