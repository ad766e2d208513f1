/*
 * Carries the subscription lookup. The request may name a subscriber key and a nonce, both
 * optional. The response holds a version, the shared context and a shared_types::Subscription read
 * as a nested record. The keys inside that record therefore come from the Subscription type, not
 * from this file.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "api-types/shared_types.hpp"
#include "json/record.hpp"

// getSubscription: params [GetSubscriptionRequest], result GetSubscriptionResponse.
namespace tavro::api::get_subscription {

struct GetSubscriptionRequest {
  std::uint16_t version = 0;
  // Either, both or neither of subscriber and nonce may be set; this request type itself does not
  // require one.
  std::optional<std::string> subscriber;  // Base58 public key
  std::optional<std::string> nonce;

  static constexpr json::RecordInfo json_record{"GetSubscriptionRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetSubscriptionRequest::version),
      json::field("subscriber", &GetSubscriptionRequest::subscriber, json::optional),
      json::field("nonce", &GetSubscriptionRequest::nonce, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// The subscription is the shared ledger record, read by its own table and
// named in errors its own way.
struct GetSubscriptionResponse {
  // Defaulted on reading, like the other responses' versions; context and subscription carry no
  // marker.
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  shared_types::Subscription subscription;

  static constexpr json::RecordInfo json_record{"GetSubscriptionResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetSubscriptionResponse::version, json::defaulted),
      json::field("context", &GetSubscriptionResponse::context),
      json::field("subscription", &GetSubscriptionResponse::subscription),
  };

  TAVRO_JSON_READERS(GetSubscriptionResponse);
  // Defaulted equality relies on shared_types::Subscription having its own operator==.
  friend bool operator==(const GetSubscriptionResponse&, const GetSubscriptionResponse&) = default;
};

}  // namespace tavro::api::get_subscription
