/*
 * Checks that a workflow-lineage reply and each record nested in it are written to JSON in a fixed
 * shape and read back from it. One sample lineage of three nodes, built by sample(), drives the
 * writer tests, the round trip and the record-table checks. The writer tests compare exact dumps,
 * so member names, member order and how absent optionals appear are all fixed. The reading tests
 * feed hand-written JSON, built from small string helpers, in both object and array forms. They
 * compare either success or the reader's exact error text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/types/workflow_lineage.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::cdk::types;

// A lineage holding one node of each kind: triggered with every optional
// given, triggered with none, and not triggered.
GetWorkflowLineageResponse sample() {
  // Positional fields, in the order the writer emits them: kind, topic, instructions (program id,
  // account metas, data bytes), subscriber, event account and timestamp range. The data {0, 255}
  // covers both ends of the byte range.
  const Subscription subscription{SubscriptionKind::OneShot,
                                  "topic",
                                  {{"prog", {{"a", true, false}}, {0, 255}}},
                                  "sub",
                                  std::nullopt,
                                  std::pair<std::uint64_t, std::uint64_t>{10, 20}};
  // The root has depth 0 and a negative timestamp, and it has no trigger, so it is written with
  // "triggeredBy": null. It lists both children by id.
  WorkflowNode root{"root", 0, {5, -5, true, 2, {"p1", "p2"}}, {subscription}, std::nullopt,
                    {"c1", "c2"}, false};
  // Every trigger optional is set here, including a range that starts below zero, and
  // hasMoreChildren is true.
  WorkflowNode c1{"c1", 1, {6, 1700000000000, false, 0, {}}, {},
                  TriggerInfo{{"topic"}, "sub", TimestampRange{-1, 2}, "acct"}, {}, true};
  // Limits of each numeric field: UINT32_MAX depth and instruction count, UINT64_MAX block height
  // and INT64_MIN timestamp. The trigger leaves both optionals empty.
  WorkflowNode c2{"c2", 4294967295u, {UINT64_MAX, INT64_MIN, true, 4294967295u, {}}, {},
                  TriggerInfo{{"t2"}, "sub2", std::nullopt, std::nullopt}, {}, false};
  // Truncated by MaxNodes, with both children as leaves and one continuation hint.
  return {{{root, c1, c2}}, {"c1", "c2"}, true, TruncationReason::MaxNodes, {"hint"}};
}

TEST(WorkflowLineage, Writers) {
  // Even a default reply writes all five members, with empty arrays and the reason as the string
  // "none".
  EXPECT_EQ(GetWorkflowLineageResponse{}.to_json().dump(),
            R"({"lineage":{"workflowNodes":[]},"leaves":[],"truncated":false,"truncationReason":"none",)"
            R"("continuationHints":[]})");

  const GetWorkflowLineageResponse s = sample();
  // Node and data members are camelCase, while members inside a subscription keep snake_case
  // (program_id, is_signer, event_account). A subscription's timestamp_range is written as a
  // two-element array.
  EXPECT_EQ(s.lineage.workflow_nodes[0].to_json().dump(),
            R"({"id":"root","depth":0,)"
            R"("data":{"blockHeight":5,"timestamp":-5,"success":true,"instructionCount":2,)"
            R"("instructionProgramIds":["p1","p2"]},)"
            R"("subscriptions":[{"kind":"OneShot","topic":"topic","instructions":[{"program_id":"prog",)"
            R"("accounts":[{"pubkey":"a","is_signer":true,"is_writable":false}],"data":[0,255]}],)"
            R"("subscriber":"sub","event_account":null,"timestamp_range":[10,20]}],)"
            R"("triggeredBy":null,"workflowChildren":["c1","c2"],"hasMoreChildren":false})");
  // A trigger's TimestampRange is written as an object with start and end, unlike the array used
  // for a subscription's range.
  EXPECT_EQ(s.lineage.workflow_nodes[1].to_json().dump(),
            R"({"id":"c1","depth":1,)"
            R"("data":{"blockHeight":6,"timestamp":1700000000000,"success":false,"instructionCount":0,)"
            R"("instructionProgramIds":[]},"subscriptions":[],)"
            R"("triggeredBy":{"event":{"topic":"topic"},"subscriptionPubkey":"sub",)"
            R"("timestampRange":{"start":-1,"end":2},"eventAccount":"acct"},)"
            R"("workflowChildren":[],"hasMoreChildren":true})");
  // Absent optionals are written as null and are never left out.
  EXPECT_EQ(s.lineage.workflow_nodes[2].triggered_by->to_json().dump(),
            R"({"event":{"topic":"t2"},"subscriptionPubkey":"sub2","timestampRange":null,"eventAccount":null})");
  // Extreme integers must print exactly; any trip through a double would change both numbers.
  EXPECT_EQ(s.lineage.workflow_nodes[2].data.to_json().dump(),
            R"({"blockHeight":18446744073709551615,"timestamp":-9223372036854775808,"success":true,)"
            R"("instructionCount":4294967295,"instructionProgramIds":[]})");

  // Keys are gathered in iteration order to prove the writer's member order, which string equality
  // above checks only for nodes.
  const json::Value whole = s.to_json();
  std::vector<std::string> keys;
  for (const auto& [key, value] : whole.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"lineage", "leaves", "truncated", "truncationReason",
                                            "continuationHints"}));
  EXPECT_EQ(whole.at("truncationReason"), "maxNodes");
  EXPECT_EQ(to_json(TruncationReason::MaxDepth), "maxDepth");
  EXPECT_EQ(to_json(TruncationReason::None).dump(), R"("none")");
}

TEST(WorkflowLineage, WrittenRecordsReadBackEqual) {
  GetWorkflowLineageResponse deep = sample();
  deep.truncation_reason = TruncationReason::MaxDepth;
  // The deep record differs from the sample only in its reason, so the round trip covers all three
  // reason values.
  for (const auto& record : {GetWorkflowLineageResponse{}, sample(), deep}) {
    const json::Value written = record.to_json();
    const auto read = GetWorkflowLineageResponse::from_json(written);
    // ASSERT ends the loop at the first record that cannot be read, showing its JSON and the
    // reader's message.
    ASSERT_TRUE(read) << written.dump() << ": " << read.error().message;
    EXPECT_EQ(*read, record) << written.dump();
  }
}

// A complete, valid TransactionNodeData used inside node(), so node cases fail only on what they
// change.
constexpr std::string_view kData =
    R"({"blockHeight": 1, "timestamp": 2, "success": true, "instructionCount": 3, "instructionProgramIds": []})";

// An empty lineage's reply with the given "truncationReason".
std::string reply_with_reason(std::string_view reason) {
  // The reason is spliced in as raw JSON, so callers pass the quotes themselves, as in
  // R"("none")", or a non-string such as null.
  return std::string(R"({"lineage": {"workflowNodes": []}, "leaves": [], "truncated": false, "truncationReason": )") +
         std::string(reason) + R"(, "continuationHints": []})";
}

// A reply holding one node whose members are `node_members`.
std::string reply_with_node(std::string_view node_members) {
  return std::string(R"({"lineage": {"workflowNodes": [{)") + std::string(node_members) +
         R"(}]}, "leaves": [], "truncated": false, "truncationReason": "none", "continuationHints": []})";
}

// The members of a whole node, followed by `extra`.
std::string node(std::string_view extra, std::string_view subscriptions = "[]", std::string_view depth = "1") {
  // Every required node member except triggeredBy. `extra` lands after hasMoreChildren and so must
  // begin with a comma. `subscriptions` and `depth` are also raw JSON text.
  return std::string(R"("id": "n", "depth": )") + std::string(depth) + R"(, "data": )" + std::string(kData) +
         R"(, "subscriptions": )" +
         std::string(subscriptions) + R"(, "workflowChildren": [], "hasMoreChildren": false)" +
         std::string(extra);
}

// Reduces each input to one string (ok, a parse failure or the reader's message) so the table
// compares plain text.
std::string outcome(const std::string& text) {
  const auto value = json::parse(text);
  if (!value) {
    return "parse failed: " + value.error().message;
  }
  const auto read = GetWorkflowLineageResponse::from_json(*value);
  return read ? "ok" : read.error().message;
}

TEST(WorkflowLineage, Reading) {
  struct Case {
    std::string input;
    std::string_view expected;  // "ok" or the error text
  };
  // A reason reads from a string or from a one-member map whose value is null; any other value in
  // that map is refused. Records also read from arrays whose length must match exactly, for
  // example five for the reply. A bad member value is reported before a missing field: the case
  // with only id and a float instructionCount never reaches the missing depth. Depth 4294967295
  // (UINT32_MAX) passes and one more fails. A negative timestamp passes as i64 while a negative
  // block height fails as u64.
  const std::vector<Case> cases = {
      {reply_with_reason(R"("none")"), "ok"},
      {R"({"lineage": {"workflowNodes": []}, "leaves": [], "truncated": false, "continuationHints": []})",
       "missing field `truncationReason`"},
      {reply_with_reason(R"("MaxDepth")"),
       "unknown variant `MaxDepth`, expected one of `maxDepth`, `maxNodes`, `none`"},
      {reply_with_reason("null"), "invalid type: unit value, expected string or map"},
      {reply_with_reason(R"({"maxNodes": null})"), "ok"},
      {reply_with_reason(R"({"none": false})"), "invalid type: boolean `false`, expected unit"},
      {R"({"lineage": [], "leaves": [], "truncated": false, "truncationReason": "none", "continuationHints": []})",
       "invalid length 0, expected struct WorkflowLineage with 1 element"},
      {R"([[[]], [], true, "maxDepth", []])", "ok"},
      {R"([[[]], [], true, "maxDepth"])",
       "invalid length 4, expected struct GetWorkflowLineageResponse with 5 elements"},
      // Nodes.
      {reply_with_node(node("")), "ok"},
      {reply_with_node(node(R"(, "triggeredBy": null)")), "ok"},
      {reply_with_node(R"("id": "n", "subscriptions": [])"), "missing field `depth`"},
      {reply_with_node(node("", "[]", "4294967295")), "ok"},
      {reply_with_node(R"("id": "n", "depth": 4294967296)"), "invalid value: integer `4294967296`, expected u32"},
      {reply_with_node(R"("id": "n", "data": {"instructionCount": 2.0})"),
       "invalid type: floating point `2.0`, expected u32"},
      {reply_with_node(R"("data": {"timestamp": -5, "blockHeight": -5})"),
       "invalid value: integer `-5`, expected u64"},
      {reply_with_node(R"("data": {"timestamp": 9223372036854775808})"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {reply_with_node(R"("data": [1, -2, true, 3])"),
       "invalid length 4, expected struct TransactionNodeData with 5 elements"},
      // Triggers.
      {reply_with_node(node(R"(, "triggeredBy": {"event": {"topic": "t"}, "subscriptionPubkey": "s",
                                                "timestampRange": [1, 2]})")),
       "ok"},
      {reply_with_node(node(R"(, "triggeredBy": {"event": {"topic": "t"}, "subscriptionPubkey": "s",
                                                "timestampRange": {"start": 1}})")),
       "missing field `end`"},
      {reply_with_node(node(R"(, "triggeredBy": {"event": {"topic": "t"}, "timestampRange": null})")),
       "missing field `subscriptionPubkey`"},
      {reply_with_node(node(R"(, "triggeredBy": {"event": "t", "subscriptionPubkey": "s"})")),
       "invalid type: string \"t\", expected struct EventData"},
      {reply_with_node(node(R"(, "triggeredBy": [["t"], "s", [1, 2, 3], null])")),
       "invalid length 3, expected fewer elements in array"},
      // Subscriptions in both forms, and their own error texts inside a node.
      {reply_with_node(node("", R"([
           {"kind": "Persistent", "topic": "t", "instructions": [], "subscriber": "s"},
           ["OneShot", "t", [["p", [], [1]]], "s", "e", [1, 2]]])")),
       "ok"},
      {reply_with_node(node("", R"([["OneShot", "t", [["p", []]], "s", null, null]])")),
       "invalid length 2, expected struct SubscriptionInstruction with 3 elements"},
      {reply_with_node(node("", R"([{"kind": "Persistent"}])")), "missing field `topic`"},
  };
  // Each failing case prints its input, since many inputs differ only deep inside.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(c.input), c.expected) << c.input;
  }
}

// The values that the cases above only accept.
TEST(WorkflowLineage, ReadValues) {
  // A trigger whose range is an array and whose event account is absent, plus one array-form
  // subscription, so the values the reading table only accepted can be checked.
  const auto read = GetWorkflowLineageResponse::from_json(
      json::parse(reply_with_node(node(R"(, "triggeredBy": {"event": {"topic": "t"}, "subscriptionPubkey": "s",
                                                               "timestampRange": [1, 2]})",
                                       R"([["OneShot", "t", [["p", [], [1]]], "s", "e", [3, 4]]])")))
          .value());
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->lineage.workflow_nodes.size(), 1u);
  const WorkflowNode& n = read->lineage.workflow_nodes[0];
  ASSERT_TRUE(n.triggered_by);
  // The range read from the array [1, 2] is written back as an object, so reading accepts both
  // forms while writing always uses one.
  EXPECT_EQ(n.triggered_by->timestamp_range, (TimestampRange{1, 2}));
  EXPECT_FALSE(n.triggered_by->event_account);
  EXPECT_EQ(n.triggered_by->to_json().at("timestampRange").dump(), R"({"start":1,"end":2})");
  ASSERT_EQ(n.subscriptions.size(), 1u);
  EXPECT_EQ(n.subscriptions[0].timestamp_range, (std::pair<std::uint64_t, std::uint64_t>{3, 4}));
  EXPECT_EQ(n.subscriptions[0].instructions[0].data, std::vector<std::uint8_t>{1});

  // The reason reader also works on its own, outside a reply.
  EXPECT_EQ(truncation_reason_from_json(json::Value("maxDepth")), TruncationReason::MaxDepth);
  // An object-form reply is not accepted by the node array reader.
  EXPECT_FALSE(WorkflowNode::from_json_array(json::parse(reply_with_node(node(""))).value()));
}

TEST(WorkflowLineage, RecordTables) {
  // Runs the shared record checks on one sample value of each type, from the innermost record out
  // to the whole reply.
  test::check_record_properties<TimestampRange>(json::parse(R"({"start": -1, "end": 1})").value());
  test::check_record_properties<EventData>(json::parse(R"({"topic": "t"})").value());
  test::check_record_properties<TriggerInfo>(json::parse(
      R"({"event": {"topic": "t"}, "subscriptionPubkey": "s", "timestampRange": [1, 2], "eventAccount": "a"})")
                                                 .value());
  test::check_record_properties<TransactionNodeData>(json::parse(kData).value());
  test::check_record_properties<WorkflowNode>(sample().lineage.workflow_nodes[1].to_json());
  test::check_record_properties<WorkflowLineage>(sample().lineage.to_json());
  test::check_record_properties<GetWorkflowLineageResponse>(sample().to_json());
}

}  // namespace
