/*
 * Checks that GetMultipleAccountsRequest writes its addresses unchanged, keeping both order and
 * duplicates. Also checks that MultipleAccountsResponse reads a list of optional accounts. A null
 * entry reads as an absent account and keeps its place in the list, while any other non-account
 * entry fails the whole read. kAccount gives one account in object form, and the other accounts
 * use the positional form.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_multiple_accounts.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_multiple_accounts;
using tavro::api::AccountInfoResponseValue;
using test::check_cases;
using test::read_ok;

TEST(GetMultipleAccountsRequest, WritesEveryAddressInOrder) {
  // An empty address list is still written as an empty array rather than being left out.
  EXPECT_EQ((GetMultipleAccountsRequest{0, {}}).to_params().dump(), R"([{"version":0,"addresses":[]}])");
  EXPECT_EQ((GetMultipleAccountsRequest{0, {"b", "a", "b"}}).to_json().dump(),
            R"({"version":0,"addresses":["b","a","b"]})");
}

const std::string kAccount =
    R"({"nubrel": 5, "owner": "o", "data": [], "executable": true, "rentEpoch": 1, "space": 2})";

TEST(MultipleAccountsResponse, ReadingTable) {
  // A leading null is accepted, so the error in the [null, true] row comes from the second entry.
  // The five-element positional account is one short of the six members required.
  check_cases(MultipleAccountsResponse::from_json, {
      {R"({"context": {"slot": 1}, "value": []})", "ok"},
      {R"({"context": {"slot": 1}, "value": null})", "invalid type: null, expected a sequence"},
      {R"({"context": {"slot": 1}, "value": {}})", "invalid type: map, expected a sequence"},
      {R"({"context": {"slot": 1}})", "missing field `value`"},
      {R"({"context": {"slot": 1}, "value": [null, true]})",
       "invalid type: boolean `true`, expected struct AccountInfoResponseValue"},
      {R"({"context": {"slot": 1}, "value": [[5, "o", [], true, 1]]})",
       "invalid length 5, expected struct AccountInfoResponseValue with 6 elements"},
      {R"([{"slot": 1}])", "invalid length 1, expected struct MultipleAccountsResponse with 2 elements"},
      {"null", "invalid type: null, expected struct MultipleAccountsResponse"},
  });
}

TEST(MultipleAccountsResponse, NullEntriesAreAbsentAccountsInPlace) {
  const auto r = read_ok(MultipleAccountsResponse::from_json,
                         R"({"context": {"slot": 1}, "value": [)" + kAccount +
                             R"(, null, [7, "p", ["d"], false, 0, 0]]})");
  // The null stays at index 1, so the entries after it are not shifted down.
  ASSERT_EQ(r.value.size(), 3u);
  EXPECT_EQ(r.value[0], (AccountInfoResponseValue{5, "o", {}, true, 1, 2}));
  EXPECT_EQ(r.value[1], std::nullopt);
  EXPECT_EQ(r.value[2], (AccountInfoResponseValue{7, "p", {"d"}, false, 0, 0}));
  // The sample puts the null first so that an absent entry takes part in the property check.
  test::check_record_properties<MultipleAccountsResponse>(
      json::parse(R"({"context": {"slot": 1}, "value": [null, )" + kAccount + "]}").value());
}

}  // namespace
