/*
 * Writes and reads the CDK subscription records through the generic record codec. It also converts
 * a shared api-types subscription into the CDK form by moving its text and byte fields across,
 * member by member.
 */
#include "cdk/types/subscription.hpp"

#include "core/panic.hpp"

namespace tavro::cdk::types {

json::Value to_json(SubscriptionKind kind) { return json::to_json(kind); }

json::Result<SubscriptionKind> subscription_kind_from_json(const json::Value& value) {
  return json::from_json<SubscriptionKind>(value);
}

json::Value SubscriptionAccountMeta::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_READERS(SubscriptionAccountMeta)

json::Value SubscriptionInstruction::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_READERS(SubscriptionInstruction)

namespace {

// Maps the shared kind onto the CDK kind by name; the switch lists both enumerators.
SubscriptionKind kind_from_shared(api::shared_types::SubscriptionKind kind) {
  switch (kind) {
    case api::shared_types::SubscriptionKind::Persistent: return SubscriptionKind::Persistent;
    case api::shared_types::SubscriptionKind::OneShot: return SubscriptionKind::OneShot;
  }
  // Reached only for a value outside both enumerators, such as one cast from an out-of-range
  // integer; it stops the program.
  core::panic("subscription kind out of range");
}

}  // namespace

// Takes shared by value so its strings and vectors can be moved out; pass it with std::move to
// avoid a copy.
Subscription Subscription::from_shared(api::shared_types::Subscription shared) {
  Subscription out;
  out.kind = kind_from_shared(shared.kind);
  out.topic = std::move(shared.topic);
  out.instructions.reserve(shared.instructions.size());
  for (auto& instruction : shared.instructions) {
    SubscriptionInstruction& copy = out.instructions.emplace_back();
    copy.program_id = std::move(instruction.program_id);
    copy.accounts.reserve(instruction.accounts.size());
    for (auto& meta : instruction.accounts) {
      copy.accounts.push_back({std::move(meta.pubkey), meta.is_signer, meta.is_writable});
    }
    copy.data = std::move(instruction.data);
  }
  out.subscriber = std::move(shared.subscriber);
  out.event_account = std::move(shared.event_account);
  out.timestamp_range = shared.timestamp_range;
  return out;
}

json::Value Subscription::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_READERS(Subscription)

}  // namespace tavro::cdk::types
