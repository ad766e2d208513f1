/*
 * Tests how get-all-accounts requests are written and how responses are read. The request cases
 * show that an absent optional member is left out of the written JSON instead of being written as
 * null. The response cases build their input from kAccount and with_entry and pass it to
 * check_cases, which pairs each input with "ok" or the expected error text. read_ok returns the
 * parsed record so the order of entries can be checked. Entries and accounts are accepted either
 * as keyed objects or as positional arrays.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_all_accounts.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_all_accounts;
using tavro::api::AccountInfoResponseValue;
using test::check_cases;
using test::read_ok;

TEST(GetAllAccountsRequest, LeavesOutWhatIsAbsent) {
  const struct {
    GetAllAccountsRequest request;
    const char* json;
  } cases[] = {
      {{0, std::nullopt}, R"({"version":0})"},
      {{0, GetAllAccountsConfig{}}, R"({"version":0,"config":{}})"},
      {{0, GetAllAccountsConfig{std::nullopt, false}}, R"({"version":0,"config":{"includeData":false}})"},
      {{0, GetAllAccountsConfig{"base64", true}},
       R"({"version":0,"config":{"encoding":"base64","includeData":true}})"},
  };
  // Each case checks both written forms. to_params must be exactly the to_json text wrapped in
  // brackets, so {"version":0} becomes [{"version":0}].
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.to_json().dump(), c.json);
    EXPECT_EQ(c.request.to_params().dump(), std::string("[") + c.json + "]");
  }
}

// A complete account in object form. The positional cases give the same six values in this member
// order, for example [5, "o", [], true, 1, 2].
const std::string kAccount =
    R"({"nubrel": 5, "owner": "o", "data": [], "executable": true, "rentEpoch": 1, "space": 2})";

// Wraps already-written entry text in a response with slot 1, so each case varies only the
// entries. A caller may pass several entries joined by commas.
std::string with_entry(const std::string& entry) {
  return R"({"context": {"slot": 1}, "value": [)" + entry + "]}";
}

// A null account is reported against the account record, not the entry. A wrong type or length for
// the entry itself is reported against AllAccountsEntry.
TEST(GetAllAccountsResponse, ReadingTable) {
  check_cases(GetAllAccountsResponse::from_json, {
      {R"({"context": {"slot": 1}, "value": []})", "ok"},
      {R"({"context": {"slot": 1}, "value": null})", "invalid type: null, expected a sequence"},
      {R"({"context": {"slot": 1}})", "missing field `value`"},
      {with_entry(R"({"pubkey": "k", "account": )" + kAccount + "}"), "ok"},
      {with_entry(R"(["k", [5, "o", [], true, 1, 2]])"), "ok"},
      {with_entry(R"({"pubkey": 7, "account": )" + kAccount + "}"),
       "invalid type: integer `7`, expected a string"},
      // The account's own record describes the null.
      {with_entry(R"({"pubkey": "k", "account": null})"),
       "invalid type: unit value, expected struct AccountInfoResponseValue"},
      {with_entry(R"({"pubkey": "k"})"), "missing field `account`"},
      {with_entry(R"({"account": )" + kAccount + "}"), "missing field `pubkey`"},
      {with_entry("null"), "invalid type: null, expected struct AllAccountsEntry"},
      {with_entry(R"(["k"])"), "invalid length 1, expected struct AllAccountsEntry with 2 elements"},
      {"[]", "invalid length 0, expected struct GetAllAccountsResponse with 2 elements"},
      {"null", "invalid type: null, expected struct GetAllAccountsResponse"},
  });
}

// The second entry is in positional form. This shows that object and array entries can be mixed in
// one list and still keep their order.
TEST(GetAllAccountsResponse, ReadsEntriesInOrder) {
  const auto r = read_ok(GetAllAccountsResponse::from_json,
                         with_entry(R"({"pubkey": "k1", "account": )" + kAccount +
                                    R"(}, ["k2", [0, "p", ["d"], false, 3, 4]])"));
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_EQ(r.value[0], (AllAccountsEntry{"k1", {5, "o", {}, true, 1, 2}}));
  EXPECT_EQ(r.value[1], (AllAccountsEntry{"k2", {0, "p", {"d"}, false, 3, 4}}));
  test::check_record_properties<AllAccountsEntry>(
      json::parse(R"({"pubkey": "k", "account": )" + kAccount + "}").value());
  // The response sample puts a positional entry inside an object-form response, so both forms take
  // part in the property check.
  test::check_record_properties<GetAllAccountsResponse>(
      json::parse(R"({"context": {"slot": 1}, "value": [["k", )" + kAccount + "]]}").value());
}

}  // namespace
