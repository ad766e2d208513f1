/*
 * Checks the getAccountsByOwner request writer and response reader. The request tests show the
 * filter written as an object tagged by "type", with unset optional members left out instead of
 * written as null. The response tests use check_cases for exact error texts and read_ok for
 * decoded members, including which members are defaulted and which are optional.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_accounts_by_owner.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_accounts_by_owner;
using test::check_cases;
using test::read_ok;

TEST(GetAccountsByOwnerRequest, WritesTheFilterTaggedByType) {
  const struct {
    AccountFilter filter;
    const char* json;
  } cases[] = {
      {ProgramAccounts{}, R"({"type":"programAccounts"})"},
      {TokenAccounts{}, R"({"type":"tokenAccounts"})"},
      {TokenAccounts{"m"}, R"({"type":"tokenAccounts","mint":"m"})"},
      {StakeAccounts{}, R"({"type":"stakeAccounts"})"},
      {StakeAccounts{StakeAuthorityKind::Withdrawer, std::nullopt},
       R"({"type":"stakeAccounts","authority":"withdrawer"})"},
      {StakeAccounts{std::nullopt, "v"}, R"({"type":"stakeAccounts","validator":"v"})"},
      {StakeAccounts{StakeAuthorityKind::Staker, "v"},
       R"({"type":"stakeAccounts","authority":"staker","validator":"v"})"},
      {StakeAccounts{StakeAuthorityKind::Validator, std::nullopt},
       R"({"type":"stakeAccounts","authority":"validator"})"},
  };
  for (const auto& c : cases) {
    // Only the filter varies; config is absent, so the expected text ends right after the filter.
    const GetAccountsByOwnerRequest request{0, "o", c.filter, std::nullopt};
    EXPECT_EQ(request.to_json().dump(), std::string(R"({"version":0,"owner":"o","filter":)") + c.json + "}");
  }
}

// An absent config omits the key, an empty config writes {}, and a limit of 0 is still written, so
// presence, not value, decides whether each member is written.
TEST(GetAccountsByOwnerRequest, WritesConfigOnlyWhenPresent) {
  const struct {
    std::optional<GetAccountsByOwnerConfig> config;
    const char* json;
  } cases[] = {
      {std::nullopt, R"({"version":0,"owner":"o","filter":{"type":"programAccounts"}})"},
      {GetAccountsByOwnerConfig{},
       R"({"version":0,"owner":"o","filter":{"type":"programAccounts"},"config":{}})"},
      {GetAccountsByOwnerConfig{0, std::nullopt},
       R"({"version":0,"owner":"o","filter":{"type":"programAccounts"},"config":{"limit":0}})"},
      {GetAccountsByOwnerConfig{std::nullopt, "c"},
       R"({"version":0,"owner":"o","filter":{"type":"programAccounts"},"config":{"after":"c"}})"},
      {GetAccountsByOwnerConfig{4294967295u, "c"},
       R"({"version":0,"owner":"o","filter":{"type":"programAccounts"},"config":{"limit":4294967295,"after":"c"}})"},
  };
  for (const auto& c : cases) {
    const GetAccountsByOwnerRequest request{0, "o", ProgramAccounts{}, c.config};
    EXPECT_EQ(request.to_json().dump(), c.json);
    EXPECT_EQ(request.to_params().dump(), std::string("[") + c.json + "]");
  }
}

// An account in object form with empty data and executable true, which tells it apart from the
// entries given in other forms.
const std::string kAccount =
    R"({"nubrel": 5, "owner": "o", "data": [], "executable": true, "rentEpoch": 1, "space": 2})";
const std::string kContext = R"("context": {"slot": 1})";

// Builds a reply with context and an empty account list. `members` must start with a comma, since
// it is pasted after the value.
std::string reply(const std::string& members) {
  return "{" + kContext + R"(, "value": [])" + members + "}";
}

TEST(GetAccountsByOwnerResponse, ReadingTable) {
  // version must be a u16 when present: null and 70000 are refused, not treated as absent. In the
  // array form [version, context, value, pagination], an empty array is reported at length 1 and a
  // three-element array at length 3, so pagination has to appear there, even as null. A fifth
  // element is refused.
  check_cases(GetAccountsByOwnerResponse::from_json, {
      {reply(""), "ok"},
      {reply(R"(, "version": null)"), "invalid type: null, expected u16"},
      {reply(R"(, "version": 70000)"), "invalid value: integer `70000`, expected u16"},
      {reply(R"(, "pagination": {"next_cursor": "c"})"), "missing field `has_more`"},
      {reply(R"(, "pagination": {"has_more": 1})"), "invalid type: integer `1`, expected a boolean"},
      {reply(R"(, "pagination": "x")"), "invalid type: string \"x\", expected struct PaginationInfo"},
      {reply(R"(, "pagination": [true])"), "invalid length 1, expected struct PaginationInfo with 2 elements"},
      {"{}", "missing field `context`"},
      {"{" + kContext + "}", "missing field `value`"},
      {"{" + kContext + R"(, "value": null})", "invalid type: null, expected a sequence"},
      {"{" + kContext + R"(, "value": [1]})", "invalid type: integer `1`, expected struct OwnerAccount"},
      {"{" + kContext + R"(, "value": [{"pubkey": "k"}]})", "missing field `account`"},
      {"{" + kContext + R"(, "value": [["k", null]]})",
       "invalid type: unit value, expected struct AccountInfoResponseValue"},
      {"[]", "invalid length 1, expected struct GetAccountsByOwnerResponse with 4 elements"},
      {R"([0, [1, null], []])", "invalid length 3, expected struct GetAccountsByOwnerResponse with 4 elements"},
      {R"([0, [1, null], [], null])", "ok"},
      {R"([0, [1, null], [], null, 5])", "invalid length 5, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct GetAccountsByOwnerResponse"},
  });
}

TEST(GetAccountsByOwnerResponse, OptionalAndDefaultedMembers) {
  const auto read = [](const std::string& text) { return read_ok(GetAccountsByOwnerResponse::from_json, text); };
  // A missing version reads as 0.
  EXPECT_EQ(read(reply("")).version, 0);
  EXPECT_EQ(read(reply(R"(, "version": 7)")).version, 7);
  // A missing pagination and a null pagination both read as nullopt, unlike version, where null
  // fails.
  EXPECT_EQ(read(reply("")).pagination, std::nullopt);
  EXPECT_EQ(read(reply(R"(, "pagination": null)")).pagination, std::nullopt);
  // next_cursor may be left out and then reads as empty; the array form [false, "c"] fills both
  // fields.
  EXPECT_EQ(read(reply(R"(, "pagination": {"has_more": true})")).pagination, (PaginationInfo{true, {}}));
  EXPECT_EQ(read(reply(R"(, "pagination": [false, "c"])")).pagination, (PaginationInfo{false, "c"}));

  // Unknown members are skipped: "extra" at the top, and "Pubkey", whose case differs from
  // "pubkey". The list mixes an object entry with a [pubkey, account] array entry whose account is
  // itself in array form.
  const auto r = read("{" + kContext + R"(, "extra": {"a": [1]}, "value": [{"pubkey": "k1", "Pubkey": 1, "account": )" +
                      kAccount + R"(}, ["k2", [0, "p", ["d"], false, 3, 4]]]})");
  ASSERT_EQ(r.value.size(), 2u);
  EXPECT_EQ(r.value[0], (OwnerAccount{"k1", {5, "o", {}, true, 1, 2}}));
  EXPECT_EQ(r.value[1], (OwnerAccount{"k2", {0, "p", {"d"}, false, 3, 4}}));
}

TEST(GetAccountsByOwnerResponse, DeclaredRecordsReadAlikeInBothForms) {
  // Each record is given in object form; as the test name says, its array form must read alike.
  test::check_record_properties<OwnerAccount>(json::parse(R"({"pubkey": "k", "account": )" + kAccount + "}").value());
  test::check_record_properties<PaginationInfo>(json::parse(R"({"has_more": true, "next_cursor": "c"})").value());
  // The full response sample nests an OwnerAccount in array form inside the object form, so it
  // covers both forms at once.
  test::check_record_properties<GetAccountsByOwnerResponse>(
      json::parse(R"({"version": 2, "context": {"slot": 1}, "value": [["k", )" + kAccount +
                  R"(]], "pagination": {"has_more": false}})")
          .value());
}

}  // namespace
