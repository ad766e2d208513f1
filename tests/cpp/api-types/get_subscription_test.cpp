/*
 * Checks the subscription lookup: the request always writes subscriber and nonce. The response
 * reads a version, a context and a shared Subscription record, from a camelCase-keyed object or a
 * three-element array.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_subscription.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro;
using api::get_subscription::GetSubscriptionRequest;
using api::get_subscription::GetSubscriptionResponse;
using api::shared_types::Subscription;
using api::shared_types::SubscriptionKind;

// The four members a Subscription needs; its last two may be left out.
constexpr const char* kSubscription =
    R"({"kind": "OneShot", "topic": "t", "instructions": [], "subscriber": "S"})";

// The expected response at slot 5, with the subscription's two trailing members none.
GetSubscriptionResponse response(std::uint16_t version) {
  return {version, {5, std::nullopt}, Subscription{SubscriptionKind::OneShot, "t", {}, "S", {}, {}}};
}

// A default request writes both keys as null rather than leaving them out.
TEST(GetSubscriptionRequest, BothValuesAreWrittenAbsentOnesAsNull) {
  EXPECT_EQ((GetSubscriptionRequest{0, "S", "n1"}).to_params().dump(),
            R"([{"version":0,"subscriber":"S","nonce":"n1"}])");
  EXPECT_EQ(GetSubscriptionRequest{}.to_json().dump(),
            R"({"version":0,"subscriber":null,"nonce":null})");
}

// The context reads from an object or from a [slot, api version] array. Errors inside the
// subscription come from the shared record's reader, which calls null a unit value and needs all
// six members in array form. The kind accepts only Persistent and OneShot.
TEST(GetSubscriptionResponse, ReadingTable) {
  using Outcome = test::Outcome<GetSubscriptionResponse>;
  const std::string sub = kSubscription;
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"context": {"slot": 5}, "subscription": )" + sub + "}", response(0)},
      {R"({"version": 2, "context": [5, null], "subscription": )" + sub + "}", response(2)},
      {R"({"version": null, "context": {"slot": 5}, "subscription": )" + sub + "}",
       "invalid type: null, expected u16"},
      {R"({"context": {"slot": 5}})", "missing field `subscription`"},
      {R"({"subscription": )" + sub + "}", "missing field `context`"},
      {R"([0, {"slot": 5}, ["OneShot", "t", [], "S", null, null]])", response(0)},
      {"[]", "invalid length 1, expected struct GetSubscriptionResponse with 3 elements"},
      {R"([0, {"slot": 5}])", "invalid length 2, expected struct GetSubscriptionResponse with 3 elements"},
      // The shared record keeps its own texts, and its own word for null.
      {R"({"context": {"slot": 5}, "subscription": ["OneShot", "t", [], "S"]})",
       "invalid length 4, expected struct Subscription with 6 elements"},
      {R"({"context": {"slot": 5}, "subscription": 1})",
       "invalid type: integer `1`, expected struct Subscription"},
      {R"({"context": {"slot": 5}, "subscription": null})",
       "invalid type: unit value, expected struct Subscription"},
      {R"({"context": {"slot": 5}, "subscription": {"kind": "Often"}})",
       "unknown variant `Often`, expected `Persistent` or `OneShot`"},
      {"false", "invalid type: boolean `false`, expected struct GetSubscriptionResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<GetSubscriptionResponse>(c.json), c.outcome);
  }
}

}  // namespace
