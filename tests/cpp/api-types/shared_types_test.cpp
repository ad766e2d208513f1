/*
 * Checks how the shared API records Subscription, Instruction, AccountMeta and
 * AccountInfoResponseValue are read from parsed JSON value trees, in either of two forms: an
 * object with named keys, or an array of members in record order. Most tests are tables of input
 * text and expected result. `outcome` parses each input, passes the tree to a record's reader and
 * reduces the result to "ok" or the reader's exact message. Any change to error wording, or to the
 * order in which members are checked, therefore shows up here. The last test passes one complete
 * instance of each record to the shared `check_record_properties` helper.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "api-types/shared_types.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using api::AccountInfoResponseValue;
using api::shared_types::AccountMeta;
using api::shared_types::Instruction;
using api::shared_types::Subscription;
using api::shared_types::SubscriptionKind;

// "ok" or the reading error of `text` read by `read` from a value tree.
template <class T>
using Reader = json::Result<T> (*)(const json::Value&);

// Parse failures come back with a "parse failed: " prefix, so a mistyped test input shows as a
// mismatch instead of reaching `read`. A successful read collapses to "ok", and the record itself
// is dropped.
template <class T>
std::string outcome(Reader<T> read, std::string_view text) {
  const auto value = json::parse(text);
  if (!value) {
    return "parse failed: " + value.error().message;
  }
  const auto result = read(*value);
  return result ? "ok" : result.error().message;
}

// `input` owns its text because many inputs are concatenated at run time. `expected` can be a view
// because every expected text here is a literal.
struct Case {
  std::string input;
  std::string_view expected;
};

// The four required members without braces, so that cases can wrap it in `{}` and append the
// optional `event_account` and `timestamp_range`.
constexpr std::string_view kSub = R"("kind": "OneShot", "topic": "t", "instructions": [], "subscriber": "s")";

// The table pins down several reader rules. Keys are case-sensitive ("Kind" leaves `kind`
// missing), and unknown keys such as "extra" are skipped. `kind` is either a bare variant name or
// a one-key map whose value is null. `timestamp_range` must be an array of exactly two elements,
// so a map or a one-element array fails. In the array form, a length error is reported only after
// the elements have been read.
TEST(SharedTypes, SubscriptionEdgeCases) {
  const std::vector<Case> cases = {
      {"{}", "missing field `kind`"},
      {R"({"kind": "OneShot"})", "missing field `topic`"},
      {std::string("{") + std::string(kSub) + "}", "ok"},
      {std::string("{") + std::string(kSub) + R"(, "event_account": null, "timestamp_range": null})", "ok"},
      {std::string("{") + std::string(kSub) + R"(, "timestamp_range": [1, 2]})", "ok"},
      {std::string("{") + std::string(kSub) + R"(, "timestamp_range": [1]})",
       "invalid length 1, expected a tuple of size 2"},
      {std::string("{") + std::string(kSub) + R"(, "timestamp_range": [1, 2, 3]})",
       "invalid length 3, expected fewer elements in array"},
      {std::string("{") + std::string(kSub) + R"(, "timestamp_range": {"start": 1, "end": 2}})",
       "invalid type: map, expected a tuple of size 2"},
      {std::string("{") + std::string(kSub) + R"(, "event_account": 7})",
       "invalid type: integer `7`, expected a string"},
      {R"({"kind": "oneshot"})", "unknown variant `oneshot`, expected `Persistent` or `OneShot`"},
      {R"({"kind": {"OneShot": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"kind": {}})", "invalid value: map, expected map with a single key"},
      {R"({"kind": {"OneShot": null, "Persistent": null}})",
       "invalid value: map, expected map with a single key"},
      {R"({"kind": 1})", "invalid type: integer `1`, expected string or map"},
      {R"({"kind": null})", "invalid type: unit value, expected string or map"},
      {R"(["Persistent", "t", [], "s", null, null])", "ok"},
      {R"(["Persistent", "t", [], "s"])", "invalid length 4, expected struct Subscription with 6 elements"},
      {R"(["Persistent", "t", [], "s", null, null, 1])",
       "invalid length 7, expected fewer elements in array"},
      {"[]", "invalid length 0, expected struct Subscription with 6 elements"},
      // Elements are read before the length is judged.
      {"[5, 6, 7, 8, 9, 10, 11]", "invalid type: integer `5`, expected string or map"},
      {R"({"Kind": "OneShot", "topic": "t", "instructions": [], "subscriber": "s"})",
       "missing field `kind`"},
      {std::string("{\"extra\": {\"any\": [1, null]}, ") + std::string(kSub) + "}", "ok"},
      // The first failing member decides, before missing keys.
      {R"({"topic": 5})", "invalid type: integer `5`, expected a string"},
      {"\"sub\"", "invalid type: string \"sub\", expected struct Subscription"},
      {"true", "invalid type: boolean `true`, expected struct Subscription"},
      {"null", "invalid type: unit value, expected struct Subscription"},
  };
  // Streaming the input onto a failure shows which of the many cases broke.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Subscription>(Subscription::from_json, c.input), c.expected) << c.input;
  }
}

// `from_json` chooses the reader from the value's shape. `from_json_object` and `from_json_array`
// each reject the other shape with a type error that names the struct.
TEST(SharedTypes, SubscriptionReadsBothFormsAlike) {
  const auto object = Subscription::from_json(
      json::parse(R"({"kind": "Persistent", "topic": "t", "instructions": [], "subscriber": "s",
                      "event_account": null, "timestamp_range": null})")
          .value());
  const auto array =
      Subscription::from_json(json::parse(R"(["Persistent", "t", [], "s", null, null])").value());
  // ASSERT rather than EXPECT, so the dereferences below never touch a failed result.
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, *array);
  EXPECT_EQ(array->kind, SubscriptionKind::Persistent);
  // The two trailing nulls of the array form leave both optional members empty.
  EXPECT_FALSE(array->event_account);
  EXPECT_FALSE(array->timestamp_range);

  const auto ranged = Subscription::from_json(
      json::parse(std::string("{") + std::string(kSub) + R"(, "timestamp_range": [1, 2]})").value());
  ASSERT_TRUE(ranged);
  EXPECT_EQ(ranged->kind, SubscriptionKind::OneShot);
  // The pair keeps the array's order: `[1, 2]` reads as first 1, second 2.
  EXPECT_EQ(ranged->timestamp_range, std::make_pair(std::uint64_t{1}, std::uint64_t{2}));

  // The kind reader also takes the map form, here with a null payload.
  EXPECT_EQ(api::shared_types::subscription_kind_from_json(json::parse(R"({"OneShot": null})").value()),
            SubscriptionKind::OneShot);
  EXPECT_EQ(outcome<Subscription>(Subscription::from_json_object, "[]"),
            "invalid type: sequence, expected struct Subscription");
  EXPECT_EQ(outcome<Subscription>(Subscription::from_json_array, "{}"),
            "invalid type: map, expected struct Subscription");
}

// Instruction's `data` is a sequence of integers checked against the u8 range, so 256 is out of
// range and a string in its place is rejected as not a sequence. An AccountMeta may be written as
// a three-element array of pubkey, is_signer and is_writable.
TEST(SharedTypes, InstructionAndAccountMetaEdgeCases) {
  const auto data = Instruction::from_json(
      json::parse(R"({"program_id": "p", "accounts": [["a", true, false]], "data": [1, 2, 3]})").value());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(data->accounts, (std::vector<AccountMeta>{{"a", true, false}}));

  const std::vector<Case> cases = {
      {R"({"program_id": "p", "accounts": [], "data": [256]})", "invalid value: integer `256`, expected u8"},
      {R"({"program_id": "p", "accounts": [], "data": "AQID"})",
       "invalid type: string \"AQID\", expected a sequence"},
      {R"({"program_id": "p", "accounts": [5], "data": []})",
       "invalid type: integer `5`, expected struct AccountMeta"},
      {R"({"program_id": "p", "accounts": [{"pubkey": "a", "is_signer": 1, "is_writable": true}], "data": []})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"program_id": "p", "accounts": [["a", true]], "data": []})",
       "invalid length 2, expected struct AccountMeta with 3 elements"},
      {R"(["p", [], []])", "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<Instruction>(Instruction::from_json, c.input), c.expected) << c.input;
  }
}

// All six members are present. `rentEpoch` is the only camel-case key and is read into
// `rent_epoch`.
constexpr std::string_view kAccount =
    R"({"nubrel": 5, "owner": "o", "data": ["x"], "executable": false, "rentEpoch": 1, "space": 2})";

// The cases show that `nubrel` is read as u64 and `space` as usize. Negatives give "invalid
// value", while floats and strings give "invalid type". 18446744073709551615 (2^64 − 1) is
// accepted. A one-key object fails on that key's value before any missing key is named. When
// several keys are absent, the first absent one in record order is reported: `owner` is named
// although `space` is also missing.
TEST(SharedTypes, AccountInfoEdgeCases) {
  const std::vector<Case> cases = {
      {std::string(kAccount), "ok"},
      {R"({"nubrel": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"nubrel": 1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"space": "2"})", "invalid type: string \"2\", expected usize"},
      {R"({"space": -2})", "invalid value: integer `-2`, expected usize"},
      {R"({"nubrel": 18446744073709551615, "owner": "o", "data": [], "executable": true, "rentEpoch": 0, "space": 0})",
       "ok"},
      {R"({"nubrel": 1, "data": [], "executable": true, "rentEpoch": 0})", "missing field `owner`"},
      {R"([5, "o", [], false, 1, 2])", "ok"},
      {R"([5, "o", [], false, 1])", "invalid length 5, expected struct AccountInfoResponseValue with 6 elements"},
      {"null", "invalid type: unit value, expected struct AccountInfoResponseValue"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<AccountInfoResponseValue>(AccountInfoResponseValue::from_json, c.input), c.expected)
        << c.input;
  }
  // `.value()` relies on the first table case having read successfully.
  const auto account = AccountInfoResponseValue::from_json(json::parse(kAccount).value()).value();
  EXPECT_EQ(account.nubrel, 5u);
  EXPECT_EQ(account.owner, "o");
  EXPECT_EQ(account.data, std::vector<std::string>{"x"});
  EXPECT_EQ(account.rent_epoch, 1u);
  EXPECT_EQ(account.space, 2u);
}

// `option_from_json` turns JSON null into an empty optional, and `option_list_from_json` does the
// same for each element. `[null, account]` therefore gives two entries, the first empty. One
// non-null element that is not an account fails the whole list, and a map in place of the list
// fails with "expected a sequence".
TEST(SharedTypes, OptionalAccounts) {
  EXPECT_EQ(AccountInfoResponseValue::option_from_json(nullptr).value(), std::nullopt);
  EXPECT_TRUE(AccountInfoResponseValue::option_from_json(json::parse(kAccount).value()).value());
  const auto list = AccountInfoResponseValue::option_list_from_json(
      json::parse(std::string("[null, ") + std::string(kAccount) + "]").value());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_FALSE((*list)[0]);
  EXPECT_TRUE((*list)[1]);
  EXPECT_EQ(AccountInfoResponseValue::option_list_from_json(json::parse("[]").value())->size(), 0u);
  EXPECT_EQ(AccountInfoResponseValue::option_list_from_json(json::parse("[null, 3]").value()).error().message,
            "invalid type: integer `3`, expected struct AccountInfoResponseValue");
  EXPECT_EQ(AccountInfoResponseValue::option_list_from_json(json::Value::object()).error().message,
            "invalid type: map, expected a sequence");
}

// Each record is given in object form with every member set. The Instruction and Subscription
// inputs nest array-form AccountMeta and Instruction values, so both forms meet in one tree.
TEST(SharedTypes, DeclaredRecordsReadAlikeInBothForms) {
  test::check_record_properties<AccountMeta>(
      json::parse(R"({"pubkey": "k", "is_signer": true, "is_writable": false})").value());
  test::check_record_properties<Instruction>(
      json::parse(R"({"program_id": "p", "accounts": [["k", true, true]], "data": [0, 255]})").value());
  test::check_record_properties<Subscription>(json::parse(
      R"({"kind": {"OneShot": null}, "topic": "t", "instructions": [["p", [], [1]]], "subscriber": "s",
          "event_account": "e", "timestamp_range": [3, 4]})")
                                                   .value());
  test::check_record_properties<AccountInfoResponseValue>(json::parse(kAccount).value());
}

}  // namespace
