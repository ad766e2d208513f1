/*
 * Checks the get_validator_accounts request and the reading of ValidatorAccountInfo and of the
 * response. One full sample account, kAccount, is parsed afresh for each check. It is then altered
 * key by key, and the resulting reader message or "ok" is compared. expected_account is the record
 * that the unaltered sample must read as.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "api-types/messages/get_validator_accounts.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using api::get_validator_accounts::GetValidatorAccountsRequest;
using api::get_validator_accounts::GetValidatorAccountsResponse;
using api::get_validator_accounts::ValidatorAccountInfo;

// Holds all 18 keys in snake_case. The unbonding_periods keys are given out of numeric order, "20"
// before "3", so the tests can show that the read map sorts them. registration_time is negative,
// to show it reads as signed.
constexpr const char* kAccount = R"({
  "commission": 5, "pubkey": "P", "signing_key": "S", "withdrawal_key": "W", "stake": 1000,
  "address": "/ip4/10.0.0.1/tcp/8000", "subdag_sync_address": "/ip4/10.0.0.1/tcp/8001",
  "hostname": "v1", "authority_key": "A", "protocol_key": "R", "network_key": "N",
  "registration_time": -5, "last_update": 1700000000, "unbonding_periods": {"20": 2, "3": 1},
  "lockup_period": 86400, "commission_rate": 500, "new_commission_rate": 600,
  "earliest_shutdown": 42})";

// Each call parses a new tree, so a case's changes never reach another case. The .value() call
// assumes kAccount parses.
json::Value account() { return json::parse(kAccount).value(); }

// Mirrors kAccount member for member. unbonding_periods is written in ascending key order, {3, 1}
// then {20, 2}, which is how the map holds them.
ValidatorAccountInfo expected_account() {
  return {
      .commission = 5,
      .pubkey = "P",
      .signing_key = "S",
      .withdrawal_key = "W",
      .stake = 1000,
      .address = "/ip4/10.0.0.1/tcp/8000",
      .subdag_sync_address = "/ip4/10.0.0.1/tcp/8001",
      .hostname = "v1",
      .authority_key = "A",
      .protocol_key = "R",
      .network_key = "N",
      .registration_time = -5,
      .last_update = 1700000000,
      .unbonding_periods = {{3, 1}, {20, 2}},
      .lockup_period = 86400,
      .commission_rate = 500,
      .new_commission_rate = 600,
      .earliest_shutdown = 42,
  };
}

// The keys are snake_case, "use_frozen", and are written after "version" for both flag values.
TEST(GetValidatorAccountsRequest, WritesVersionThenFlag) {
  EXPECT_EQ((GetValidatorAccountsRequest{0, true}).to_params().dump(),
            R"([{"version":0,"use_frozen":true}])");
  EXPECT_EQ((GetValidatorAccountsRequest{0, false}).to_params().dump(),
            R"([{"version":0,"use_frozen":false}])");
}

// Besides the property check, the full sample must equal expected_account in every member.
TEST(ValidatorAccountInfo, FormsAgreeAndEveryRequiredKeyIsNamed) {
  test::check_record_properties<ValidatorAccountInfo>(account());
  EXPECT_EQ(ValidatorAccountInfo::from_json(account()), expected_account());
}

TEST(ValidatorAccountInfo, ReadingTable) {
  // without returns a change that erases every key it is given. When both pubkey and stake are
  // gone, the message names only pubkey.
  const auto without = [](auto... keys) {
    return [=](json::Value& v) { (v.erase(keys), ...); };
  };
  // with sets or replaces one key with parsed JSON text. The text must parse, since .value() is
  // called on it.
  const auto with = [](const char* key, const char* json_text) {
    return [=](json::Value& v) { v[key] = json::parse(json_text).value(); };
  };
  // commission_rate and new_commission_rate are u16, so 70000, which is above 65535, fails.
  // 9223372036854775808 is one past the largest i64. new_commission_rate and earliest_shutdown may
  // be missing or null. unbonding_periods must be an object whose keys are unsigned numbers in
  // quotes and whose values are numbers.
  const struct {
    std::function<void(json::Value&)> change;
    std::string expected;  // "ok" or the error text
  } cases[] = {
      {without("pubkey", "stake"), "missing field `pubkey`"},
      {without("new_commission_rate", "earliest_shutdown"), "ok"},
      {with("new_commission_rate", "null"), "ok"},
      {with("commission_rate", "70000"), "invalid value: integer `70000`, expected u16"},
      {with("new_commission_rate", "70000"), "invalid value: integer `70000`, expected u16"},
      {with("registration_time", "9223372036854775808"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {with("last_update", "1.5"), "invalid type: floating point `1.5`, expected i64"},
      {with("stake", "null"), "invalid type: null, expected u64"},
      {with("hostname", "7"), "invalid type: integer `7`, expected a string"},
      {with("unbonding_periods", "{}"), "ok"},
      {with("unbonding_periods", R"({"3": 1, "x": 2})"),
       "invalid value: expected key to be a number in quotes"},
      {with("unbonding_periods", R"({"-3": 1})"), "invalid value: integer `-3`, expected u64"},
      {with("unbonding_periods", R"({"3": "1"})"), "invalid type: string \"1\", expected u64"},
      {with("unbonding_periods", "[[3, 1]]"), "invalid type: sequence, expected a map"},
      {with("unbonding_periods", "null"), "invalid type: null, expected a map"},
      // Keys in the other case are unknown, so the record lacks its own.
      {[](json::Value& v) {
         v.erase("signing_key");
         v["signingKey"] = "S";
       },
       "missing field `signing_key`"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so changes never pile up across rows. The trace prints
    // the changed tree for the failing row.
    json::Value value = account();
    c.change(value);
    SCOPED_TRACE(value.dump());
    const auto result = ValidatorAccountInfo::from_json(value);
    EXPECT_EQ(result ? "ok" : result.error().message, c.expected);
  }
}

// A missing key and an explicit null both give nullopt for an optional member.
TEST(ValidatorAccountInfo, OptionalsAndUnbondingPeriodsAsRead) {
  json::Value value = account();
  value.erase("new_commission_rate");
  value["earliest_shutdown"] = nullptr;
  const auto result = ValidatorAccountInfo::from_json(value);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ(result->new_commission_rate, std::nullopt);
  EXPECT_EQ(result->earliest_shutdown, std::nullopt);
  // Kept in ascending order of key, whatever the order of the members.
  const std::map<std::uint64_t, std::uint64_t> periods{{3, 1}, {20, 2}};
  EXPECT_EQ(result->unbonding_periods, periods);
}

// The response has context, value, epoch and timestamp. In object form, epoch and timestamp may be
// missing or null and read as nullopt. The array form needs all four elements. Each account in
// value is read as a full ValidatorAccountInfo, whose array form needs 18 elements.
TEST(GetValidatorAccountsResponse, ReadingTable) {
  using Outcome = test::Outcome<GetValidatorAccountsResponse>;
  const auto read = [](const std::string& text) {
    return test::read_as<GetValidatorAccountsResponse>(text);
  };
  // Context slot 9 with its second member empty, no accounts, and no epoch or timestamp. The
  // object and array inputs below that lack these all read as this value.
  const GetValidatorAccountsResponse empty{{9, std::nullopt}, {}, std::nullopt, std::nullopt};
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"context": {"slot": 9}, "value": []})", empty},
      {R"({"context": {"slot": 9}, "value": [], "epoch": null, "timestamp": null})", empty},
      {R"({"context": {"slot": 9}, "value": [], "epoch": 3, "timestamp": 1700000000})",
       GetValidatorAccountsResponse{{9, std::nullopt}, {}, 3, 1700000000}},
      {std::string(R"({"context": {"slot": 9}, "value": [)") + kAccount + "]}",
       GetValidatorAccountsResponse{{9, std::nullopt}, {expected_account()}, std::nullopt, std::nullopt}},
      {R"({"context": {"slot": 9}, "value": null})", "invalid type: null, expected a sequence"},
      {R"({"context": {"slot": 9}, "value": [5]})",
       "invalid type: integer `5`, expected struct ValidatorAccountInfo"},
      {R"({"context": {"slot": 9}, "value": [[5]]})",
       "invalid length 1, expected struct ValidatorAccountInfo with 18 elements"},
      {R"({"value": []})", "missing field `context`"},
      {R"({"context": {"slot": 9}})", "missing field `value`"},
      {R"({"context": {"slot": 9}, "value": [], "epoch": -1})",
       "invalid value: integer `-1`, expected u64"},
      // The array form holds every element, the optional ones included.
      {R"([[9, null], [], null, null])", empty},
      {R"([[9, null], [], null])",
       "invalid length 3, expected struct GetValidatorAccountsResponse with 4 elements"},
      {R"([[9, null], [], null, null, 1])", "invalid length 5, expected fewer elements in array"},
      {"null", "invalid type: null, expected struct GetValidatorAccountsResponse"},
      {"true", "invalid type: boolean `true`, expected struct GetValidatorAccountsResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read(c.json), c.outcome);
  }
}

}  // namespace
