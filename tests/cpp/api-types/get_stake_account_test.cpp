/*
 * Checks the stake-account messages: the request writes version, pubkey and use_frozen, and the
 * response reads a context and an optional StakeAccountInfo. The stake state reads as a lowercase
 * name or as an object holding one such name mapped to null. StakeAccountInfo has ten members,
 * read from snake_case keys or from a ten-element array. The response itself has no version
 * member.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "api-types/messages/get_stake_account.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_stake_account;
using test::check_cases;
using test::read_ok;

TEST(GetStakeAccountRequest, WritesItsThreeKeysInOrder) {
  EXPECT_EQ((GetStakeAccountRequest{0, "p", false}).to_params().dump(),
            R"([{"version":0,"pubkey":"p","use_frozen":false}])");
  EXPECT_EQ((GetStakeAccountRequest{0, "p", true}).to_json().dump(),
            R"({"version":0,"pubkey":"p","use_frozen":true})");
}

// The accepted state names, in the order every unknown-variant error lists them.
constexpr const char* kAllStates = "`inactive`, `activating`, `active`, `deactivating`, `unbonding`";

// Names match case exactly in both forms. The object form needs exactly one key whose value is
// null, so empty or two-key objects fail, as do null, numbers and arrays.
TEST(StakeState, ReadsTextOrSingleMemberObject) {
  const struct {
    const char* json;
    std::variant<StakeState, std::string> outcome;
  } cases[] = {
      {R"("inactive")", StakeState::Inactive},
      {R"("activating")", StakeState::Activating},
      {R"("active")", StakeState::Active},
      {R"("deactivating")", StakeState::Deactivating},
      {R"("unbonding")", StakeState::Unbonding},
      {R"({"active": null})", StakeState::Active},
      {R"("Active")", std::string("unknown variant `Active`, expected one of ") + kAllStates},
      {R"({"Active": null})", std::string("unknown variant `Active`, expected one of ") + kAllStates},
      {R"({"active": 0})", "invalid type: integer `0`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"active": null, "inactive": null})", "invalid value: map, expected map with a single key"},
      {"null", "invalid type: null, expected string or map"},
      {"1", "invalid type: integer `1`, expected string or map"},
      {R"(["active"])", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    const auto state = stake_state_from_json(json::parse(c.json).value());
    const std::variant<StakeState, std::string> got =
        state ? std::variant<StakeState, std::string>(*state) : state.error().message;
    EXPECT_EQ(got, c.outcome) << c.json;
  }
}

// The six keys StakeAccountInfo cannot do without; the cases build on them and add or replace one
// key.
const std::string kRequired =
    R"("state": "active", "nubrels": 10, "delegated_balance": 6, "undelegated_balance": 4,
       "admin_authority": "a", "withdraw_authority": "w")";

// Wraps a value text in a response at slot 1.
std::string reply(const std::string& value) {
  return R"({"context": {"slot": 1}, "value": )" + value + "}";
}

// A null or absent value reads as no account. A version key, even null, is skipped as unknown. A
// key appended after kRequired replaces its earlier value, so nubrels -1 fails. The array form
// needs all ten members, trailing null included, and the top-level array holds only context and
// value.
TEST(GetStakeAccountResponse, ReadingTable) {
  check_cases(GetStakeAccountResponse::from_json, {
      {reply("{" + kRequired + "}"), "ok"},
      {reply("null"), "ok"},
      {R"({"context": {"slot": 1}})", "ok"},
      // No "version" here: one is skipped.
      {R"({"version": null, "context": {"slot": 1}})", "ok"},
      {reply(R"({"state": "Active"})"), std::string("unknown variant `Active`, expected one of ") + kAllStates},
      {reply(R"({"state": null})"), "invalid type: null, expected string or map"},
      {reply(R"({"state": "active"})"), "missing field `nubrels`"},
      {reply(R"({"state": "active", "nubrels": 1, "delegated_balance": 0, "undelegated_balance": 0,
                 "withdraw_authority": "w"})"),
       "missing field `admin_authority`"},
      // A repeated key keeps its last value.
      {reply("{" + kRequired + R"(, "nubrels": -1})"), "invalid value: integer `-1`, expected u64"},
      {reply(R"({"nubrels": 1.5})"), "invalid type: floating point `1.5`, expected u64"},
      {reply("{" + kRequired + R"(, "validator": 5})"), "invalid type: integer `5`, expected a string"},
      {reply(R"(["active", 1, 0, 0, null, null, null, "a"])"),
       "invalid length 8, expected struct StakeAccountInfo with 10 elements"},
      {reply(R"(["active", 1, 0, 0, null, null, null, "a", "w"])"),
       "invalid length 9, expected struct StakeAccountInfo with 10 elements"},
      {reply(R"(["active", 1, 0, 0, null, null, null, "a", "w", null])"), "ok"},
      {reply("7"), "invalid type: integer `7`, expected struct StakeAccountInfo"},
      {R"([{"slot": 1}, null])", "ok"},
      {R"([{"slot": 1}])", "invalid length 1, expected struct GetStakeAccountResponse with 2 elements"},
      {R"({"value": null})", "missing field `context`"},
      {"null", "invalid type: null, expected struct GetStakeAccountResponse"},
  });
}

// The array form orders members as state, nubrels, the two balances, the two request times,
// validator, the two authorities and reward_receiver; optional members that are left out read as
// none.
TEST(GetStakeAccountResponse, ReadsTheStakeAccount) {
  const auto minimal = read_ok(GetStakeAccountResponse::from_json, reply("{" + kRequired + "}"));
  EXPECT_EQ(minimal.value, (StakeAccountInfo{StakeState::Active, 10, 6, 4, {}, {}, {}, "a", "w", {}}));

  const auto full = read_ok(GetStakeAccountResponse::from_json,
                            reply(R"(["unbonding", 10, 6, 4, 100, 200, "v", "a", "w", "r"])"));
  EXPECT_EQ(full.value, (StakeAccountInfo{StakeState::Unbonding, 10, 6, 4, 100, 200, "v", "a", "w", "r"}));

  EXPECT_EQ(read_ok(GetStakeAccountResponse::from_json, R"([{"slot": 1}, null])").value, std::nullopt);
  EXPECT_EQ(read_ok(GetStakeAccountResponse::from_json, R"({"context": {"slot": 1}})").value, std::nullopt);
}

// Of two state keys, the later one wins.
TEST(GetStakeAccountResponse, RepeatedStateKeepsTheLaterValue) {
  // The reply text is parsed first; its repeated key keeps the last value.
  const auto r = read_ok(GetStakeAccountResponse::from_json,
                         reply(R"({"state": "inactive", "nubrels": 10, "delegated_balance": 6,
                                  "undelegated_balance": 4, "admin_authority": "a",
                                  "withdraw_authority": "w", "state": "deactivating"})"));
  ASSERT_TRUE(r.value);
  EXPECT_EQ(r.value->state, StakeState::Deactivating);
}

// Samples for the shared record checks, the first with every optional member set.
TEST(GetStakeAccountResponse, DeclaredRecordsReadAlikeInBothForms) {
  test::check_record_properties<StakeAccountInfo>(
      json::parse("{" + kRequired +
                  R"(, "activation_requested": 1, "deactivation_requested": 2, "validator": "v",
                     "reward_receiver": "r"})")
          .value());
  test::check_record_properties<GetStakeAccountResponse>(
      json::parse(R"({"context": {"slot": 1}, "value": )" + std::string("{") + kRequired + "}}").value());
}

}  // namespace
