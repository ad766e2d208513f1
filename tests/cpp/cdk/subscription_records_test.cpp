#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api-types/shared_types.hpp"
#include "cdk/types/subscription.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using cdk::types::Subscription;
using cdk::types::SubscriptionAccountMeta;
using cdk::types::SubscriptionInstruction;
using cdk::types::SubscriptionKind;

Subscription bare(SubscriptionKind kind) { return {kind, "t", {}, "s", std::nullopt, std::nullopt}; }

Subscription full() {
  return {SubscriptionKind::Persistent,
          "topic",
          {{"prog", {{"a", true, false}, {"b", false, true}}, {0, 255}}, {"prog2", {}, {}}},
          "subscriber",
          "event",
          std::pair<std::uint64_t, std::uint64_t>{10, 20}};
}

TEST(SubscriptionRecords, Writers) {
  struct Case {
    Subscription record;
    std::string_view json;
  };
  const std::vector<Case> cases = {
      {bare(SubscriptionKind::OneShot),
       R"({"kind":"OneShot","topic":"t","instructions":[],"subscriber":"s","event_account":null,)"
       R"("timestamp_range":null})"},
      {full(),
       R"({"kind":"Persistent","topic":"topic","instructions":[)"
       R"({"program_id":"prog","accounts":[{"pubkey":"a","is_signer":true,"is_writable":false},)"
       R"({"pubkey":"b","is_signer":false,"is_writable":true}],"data":[0,255]},)"
       R"({"program_id":"prog2","accounts":[],"data":[]}],)"
       R"("subscriber":"subscriber","event_account":"event","timestamp_range":[10,20]})"},
      {{SubscriptionKind::OneShot, "", {}, "", "", std::pair<std::uint64_t, std::uint64_t>{0, UINT64_MAX}},
       R"({"kind":"OneShot","topic":"","instructions":[],"subscriber":"","event_account":"",)"
       R"("timestamp_range":[0,18446744073709551615]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.record.to_json().dump(), c.json);
  }
  EXPECT_EQ(cdk::types::to_json(SubscriptionKind::Persistent).dump(), R"("Persistent")");
  EXPECT_EQ(full().instructions[0].accounts[1].to_json().dump(),
            R"({"pubkey":"b","is_signer":false,"is_writable":true})");
}

TEST(SubscriptionRecords, WrittenRecordsReadBackEqual) {
  std::vector<Subscription> records = {bare(SubscriptionKind::Persistent), bare(SubscriptionKind::OneShot),
                                       full()};
  Subscription only_account = bare(SubscriptionKind::OneShot);
  only_account.event_account = "acct";
  Subscription only_range = bare(SubscriptionKind::Persistent);
  only_range.timestamp_range = {5, 3};  // taken as it comes, not ordered
  records.push_back(only_account);
  records.push_back(only_range);
  for (const auto& record : records) {
    const json::Value written = record.to_json();
    const auto read = Subscription::from_json(written);
    ASSERT_TRUE(read) << written.dump() << ": " << read.error().message;
    EXPECT_EQ(*read, record) << written.dump();
    // And through text, as a reply arrives.
    const auto reparsed = Subscription::from_json(json::parse(written.dump(2)).value());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(*reparsed, record);
  }
}

TEST(SubscriptionRecords, Reading) {
  struct Case {
    std::string_view input;
    std::string_view expected;  // "ok" or the error text
  };
  const std::vector<Case> cases = {
      {R"({"kind": "Persistent", "topic": "t", "instructions": [], "subscriber": "s"})", "ok"},
      {R"({"kind": {"OneShot": null}, "topic": "t", "instructions": [["p", [], []]], "subscriber": "s",
          "timestamp_range": [10, 20]})",
       "ok"},
      {R"(["OneShot", "t", [{"program_id": "p", "accounts": [["a", true, true]], "data": [1]}], "s", "e", null])",
       "ok"},
      {R"({"kind": "persistent", "topic": "t", "instructions": [], "subscriber": "s"})",
       "unknown variant `persistent`, expected `Persistent` or `OneShot`"},
      {R"({"kind": "OneShot", "topic": "t", "instructions": [7], "subscriber": "s"})",
       "invalid type: integer `7`, expected struct SubscriptionInstruction"},
      {R"({"kind": "OneShot", "topic": "t", "instructions": [["p", []]], "subscriber": "s"})",
       "invalid length 2, expected struct SubscriptionInstruction with 3 elements"},
      {R"({"kind": "OneShot", "topic": "t", "subscriber": "s",
          "instructions": [{"program_id": "p", "accounts": [{"pubkey": "a", "is_signer": true}], "data": []}]})",
       "missing field `is_writable`"},
      {R"({"kind": "OneShot", "topic": "t", "subscriber": "s",
          "instructions": [{"program_id": "p", "accounts": [5], "data": []}]})",
       "invalid type: integer `5`, expected struct SubscriptionAccountMeta"},
      {R"({"kind": "OneShot", "topic": "t", "subscriber": "s",
          "instructions": [{"program_id": "p", "accounts": [], "data": [256]}]})",
       "invalid value: integer `256`, expected u8"},
      {R"({"kind": "OneShot", "topic": "t", "subscriber": "s",
          "instructions": [{"program_id": "p", "accounts": [], "data": "AP8="}]})",
       "invalid type: string \"AP8=\", expected a sequence"},
      {R"({"kind": "OneShot", "topic": "t", "instructions": [], "subscriber": "s",
          "timestamp_range": {"start": 10, "end": 20}})",
       "invalid type: map, expected a tuple of size 2"},
      {R"({"kind": "OneShot", "topic": "t", "instructions": [], "subscriber": "s", "timestamp_range": [-1, 2]})",
       "invalid value: integer `-1`, expected u64"},
      {R"(["Persistent", "t", [], "s"])", "invalid length 4, expected struct Subscription with 6 elements"},
      {"\"sub\"", "invalid type: string \"sub\", expected struct Subscription"},
  };
  for (const auto& c : cases) {
    const auto read = Subscription::from_json(json::parse(c.input).value());
    EXPECT_EQ(read ? std::string("ok") : read.error().message, c.expected) << c.input;
  }

  const auto bare_read = Subscription::from_json(
      json::parse(R"({"kind": "Persistent", "topic": "t", "instructions": [], "subscriber": "s"})").value());
  ASSERT_TRUE(bare_read);
  EXPECT_EQ(*bare_read, bare(SubscriptionKind::Persistent));
  const auto instruction = SubscriptionInstruction::from_json_array(json::parse(R"(["p", [], []])").value());
  ASSERT_TRUE(instruction);
  EXPECT_EQ(*instruction, (SubscriptionInstruction{"p", {}, {}}));
  EXPECT_EQ(cdk::types::subscription_kind_from_json(json::parse(R"({"OneShot": null})").value()),
            SubscriptionKind::OneShot);
  EXPECT_FALSE(Subscription::from_json_object(json::parse(R"(["OneShot", "t", [], "s", null, null])").value()));
}

TEST(SubscriptionRecords, RecordTables) {
  test::check_record_properties<SubscriptionAccountMeta>(
      json::parse(R"({"pubkey": "a", "is_signer": true, "is_writable": false})").value());
  test::check_record_properties<SubscriptionInstruction>(
      json::parse(R"({"program_id": "p", "accounts": [["a", true, false]], "data": [0, 255]})").value());
  test::check_record_properties<Subscription>(full().to_json());
}

// The getSubscription reply's record carries over field for field.
TEST(SubscriptionRecords, FromSharedRecord) {
  const auto shared = api::shared_types::Subscription::from_json(full().to_json());
  ASSERT_TRUE(shared) << shared.error().message;
  EXPECT_EQ(Subscription::from_shared(*shared), full());

  const auto one_shot = api::shared_types::Subscription::from_json(bare(SubscriptionKind::OneShot).to_json());
  ASSERT_TRUE(one_shot);
  EXPECT_EQ(Subscription::from_shared(*one_shot), bare(SubscriptionKind::OneShot));
}

}  // namespace
