#include "api-types/shared_types.hpp"

namespace tavro::api {
namespace shared_types {

json::Result<AccountMeta> AccountMeta::from_json(const json::Value& value) {
  return json::from_json<AccountMeta>(value);
}
json::Result<AccountMeta> AccountMeta::from_json_object(const json::Value& value) {
  return json::from_json_object<AccountMeta>(value);
}
json::Result<AccountMeta> AccountMeta::from_json_array(const json::Value& value) {
  return json::from_json_array<AccountMeta>(value);
}

json::Result<Instruction> Instruction::from_json(const json::Value& value) {
  return json::from_json<Instruction>(value);
}
json::Result<Instruction> Instruction::from_json_object(const json::Value& value) {
  return json::from_json_object<Instruction>(value);
}
json::Result<Instruction> Instruction::from_json_array(const json::Value& value) {
  return json::from_json_array<Instruction>(value);
}

json::Result<Subscription> Subscription::from_json(const json::Value& value) {
  return json::from_json<Subscription>(value);
}
json::Result<Subscription> Subscription::from_json_object(const json::Value& value) {
  return json::from_json_object<Subscription>(value);
}
json::Result<Subscription> Subscription::from_json_array(const json::Value& value) {
  return json::from_json_array<Subscription>(value);
}
json::Result<Subscription> Subscription::from_map_value(const json::Value& value) {
  return from_json(value);
}

json::Result<SubscriptionKind> subscription_kind_from_json(const json::Value& value) {
  return json::from_json<SubscriptionKind>(value);
}

}  // namespace shared_types

json::Result<AccountInfoResponseValue> AccountInfoResponseValue::from_json(const json::Value& value) {
  return json::from_json<AccountInfoResponseValue>(value);
}
json::Result<AccountInfoResponseValue> AccountInfoResponseValue::from_json_object(
    const json::Value& value) {
  return json::from_json_object<AccountInfoResponseValue>(value);
}
json::Result<AccountInfoResponseValue> AccountInfoResponseValue::from_json_array(
    const json::Value& value) {
  return json::from_json_array<AccountInfoResponseValue>(value);
}
json::Result<AccountInfoResponseValue> AccountInfoResponseValue::from_map_value(
    const json::Value& value) {
  return from_json(value);
}
json::Result<std::optional<AccountInfoResponseValue>> AccountInfoResponseValue::option_from_json(
    const json::Value& value) {
  return json::from_json<std::optional<AccountInfoResponseValue>>(value);
}
json::Result<std::vector<std::optional<AccountInfoResponseValue>>>
AccountInfoResponseValue::option_list_from_json(const json::Value& value) {
  return json::from_json<std::vector<std::optional<AccountInfoResponseValue>>>(value);
}

}  // namespace tavro::api
