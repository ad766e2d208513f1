/*
 * Checks the getAccountInfo request writer and the account-info response reader. Request cases
 * compare to_json text and confirm that to_params wraps the same object in a one-element array.
 * Response cases go through check_cases, which pairs each input with "ok" or the exact error
 * message, and through read_ok for the decoded values.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_account_info.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_account_info;
using tavro::api::AccountInfoResponseValue;
using test::check_cases;
using test::read_ok;

// The address text is copied verbatim into the expected JSON of the first case.
constexpr const char* kAddress = "9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin";

TEST(GetAccountInfoRequest, WritesConfigAndItsMembersAsNullWhenAbsent) {
  const struct {
    GetAccountInfoRequest request;
    std::string json;
  } cases[] = {
      // What the client sends: a config with nothing set.
      {{0, kAddress, GetAccountInfoConfig{}},
       std::string(R"({"version":0,"address":")") + kAddress +
           R"(","config":{"dataSlice":null,"minContextSlot":null}})"},
      {{0, "a", std::nullopt}, R"({"version":0,"address":"a","config":null})"},
      {{0, "a", GetAccountInfoConfig{DataSliceConfig{0, 32}, "17"}},
       R"({"version":0,"address":"a","config":{"dataSlice":{"offset":0,"length":32},"minContextSlot":"17"}})"},
  };
  // Each request is checked twice: as the object, and as the params array, which is that object in
  // brackets.
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.to_json().dump(), c.json);
    EXPECT_EQ(c.request.to_params().dump(), "[" + c.json + "]");
  }
  // The largest u64 offset; the expected text shows it written as an exact integer, not rounded
  // through a floating-point form.
  EXPECT_EQ((DataSliceConfig{18446744073709551615u, 1}).to_json().dump(),
            R"({"offset":18446744073709551615,"length":1})");
}

// One account in object form. Its array form lists the same six values in field order: nubrel,
// owner, data, executable, rentEpoch, space.
const std::string kAccount =
    R"({"nubrel": 5, "owner": "o", "data": ["x"], "executable": false, "rentEpoch": 1, "space": 2})";

TEST(AccountInfoResponse, ReadingTable) {
  check_cases(AccountInfoResponse::from_json, {
      {R"({"context": {"slot": 1}, "value": )" + kAccount + "}", "ok"},
      {R"({"context": {"slot": 1}, "value": [5, "o", ["x"], false, 1, 2]})", "ok"},
      {R"({"context": {"slot": 1}, "value": []})",
       "invalid length 0, expected struct AccountInfoResponseValue with 6 elements"},
      {R"({"context": {"slot": 1}, "value": 5})",
       "invalid type: integer `5`, expected struct AccountInfoResponseValue"},
      {R"({"context": {"slot": 1}, "value": {"nubrel": 5}})", "missing field `owner`"},
      {R"([{"slot": 1}])", "invalid length 1, expected struct AccountInfoResponse with 2 elements"},
      {R"([{"slot": 1}, null, null])", "invalid length 3, expected fewer elements in array"},
      {R"({"value": null})", "missing field `context`"},
      // Keys are exact: "Context" is unknown, and so is a "version".
      {R"({"Context": {"slot": 1}, "value": null})", "missing field `context`"},
      {R"({"version": "any", "context": {"slot": 1}})", "ok"},
      {R"({"context": 1})", "invalid type: integer `1`, expected struct RpcResponseContext"},
      {"null", "invalid type: null, expected struct AccountInfoResponse"},
      {"\"x\"", "invalid type: string \"x\", expected struct AccountInfoResponse"},
  });
}

TEST(AccountInfoResponse, NullOrAbsentValueIsNoAccount) {
  // Three ways of saying there is no account: value missing, value null, and the array form whose
  // context is [slot, api_version] and whose value is null.
  for (const char* text : {R"({"context": {"slot": 1}})", R"({"context": {"slot": 1}, "value": null})",
                           R"([[1, null], null])"}) {
    const auto r = read_ok(AccountInfoResponse::from_json, text);
    EXPECT_EQ(r.context.slot, 1u) << text;
    EXPECT_EQ(r.value, std::nullopt) << text;
  }
  // An array value is one account in its array form, not a list.
  const auto r = read_ok(AccountInfoResponse::from_json, R"([[1, "v"], [5, "o", ["x"], false, 1, 2]])");
  // The second element of the context array fills api_version.
  EXPECT_EQ(r.context.api_version, "v");
  EXPECT_EQ(r.value, (AccountInfoResponseValue{5, "o", {"x"}, false, 1, 2}));
}

TEST(AccountInfoResponse, ReadsAlikeInBothForms) {
  // check_record_properties gets the object form; as the test name says, the array form must read
  // to the same value.
  test::check_record_properties<AccountInfoResponse>(
      json::parse(R"({"context": {"slot": 1}, "value": )" + kAccount + "}").value());
}

}  // namespace
