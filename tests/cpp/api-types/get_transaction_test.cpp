/*
 * Checks the getTransaction response, a nested record of context, block height, optional block
 * time, the signed transaction and its status metadata. The top level uses snake_case keys, while
 * the transaction, message, header, instruction and metadata use camelCase. Each record also reads
 * from an array in member order. Text builders start from one valid result and swap a single part,
 * so each reading-table case differs from a good reply in one place.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "api-types/messages/get_transaction.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_transaction;
using test::check_cases;
using test::read_ok;

// Nested samples: each later constant embeds the earlier ones verbatim, which lets with_header and
// with_instruction find and swap them by text.
const std::string kInstruction = R"({"accounts": [0, 1], "data": "abc", "programIdIndex": 2})";
const std::string kHeader =
    R"({"numRequiredSignatures": 1, "numReadonlySignedAccounts": 0, "numReadonlyUnsignedAccounts": 1})";
const std::string kMessage =
    R"({"accountKeys": ["k0", "k1", "k2"], "header": )" + kHeader + R"(, "instructions": [)" +
    kInstruction + "]}";
const std::string kTransaction =
    R"({"signatures": ["s1"], "message": )" + kMessage + R"(, "validFrom": 1700000000000})";
// Metadata holding only its one required member, fee.
const std::string kMeta = R"({"fee": 500})";

// A getTransaction result with `meta` and `extra` members after the required ones.
std::string result(const std::string& meta = kMeta, const std::string& extra = "") {
  // Builds the result with version and block_time left out. The extra text goes after meta inside
  // the object, so callers pass it with a leading comma.
  return R"({"context": {"slot": 9}, "block_height": 4, "transaction": )" + kTransaction +
         R"(, "meta": )" + meta + extra + "}";
}

// The same result with the transaction's message header replaced.
std::string with_header(const std::string& header) {
  // Replaces the first occurrence of kHeader, which the result holds exactly once; if the text
  // were not found, find would return npos and replace would throw.
  std::string text = result();
  return text.replace(text.find(kHeader), kHeader.size(), header);
}

// The same result with the message's one instruction replaced.
std::string with_instruction(const std::string& instruction) {
  // Works as with_header does; the sample message holds exactly one instruction.
  std::string text = result();
  return text.replace(text.find(kInstruction), kInstruction.size(), instruction);
}

// Reads the default result and checks every member, down to the one instruction's account indexes,
// data and program index.
TEST(GetTransactionResponse, ReadsTheWholeTransaction) {
  const auto r = read_ok(GetTransactionResponse::from_json, result());
  EXPECT_EQ(r.version, 0);
  EXPECT_EQ(r.context.slot, 9u);
  EXPECT_EQ(r.block_height, 4u);
  EXPECT_EQ(r.block_time, std::nullopt);
  EXPECT_EQ(r.transaction.signatures, std::vector<std::string>{"s1"});
  EXPECT_EQ(r.transaction.valid_from, 1700000000000);
  EXPECT_EQ(r.transaction.message.account_keys, (std::vector<std::string>{"k0", "k1", "k2"}));
  EXPECT_EQ(r.transaction.message.header, (MessageHeader{1, 0, 1}));
  EXPECT_EQ(r.transaction.message.instructions, (std::vector<Instruction>{{{0, 1}, "abc", 2}}));
  // Only "fee" given: every optional member is none.
  EXPECT_EQ(r.meta, (TransactionStatusMetadata{std::nullopt, 500, std::nullopt, std::nullopt,
                                               std::nullopt}));
}

// version is a u16 and block_time an i64, so 65536 and 9223372036854775808, each one past its
// type's largest value, fail. The array form has six members and block_time keeps its slot.
// Leaving block_time out shifts the transaction into that slot, which then fails as a map where an
// i64 was expected.
TEST(GetTransactionResponse, ReadingTable) {
  // Header counts and instruction account indexes are u8, so 256, 300 and -1 fail. The instruction
  // array order is accounts, data, programIdIndex. For metadata only fee is required. Its array
  // form needs err, fee and logMessages, may add innerInstructions and computeUnitsConsumed, and
  // fails at two members or at six.
  check_cases(GetTransactionResponse::from_json, {
      {result(kMeta, R"(, "version": null)"), "invalid type: null, expected u16"},
      {result(kMeta, R"(, "version": 65536)"), "invalid value: integer `65536`, expected u16"},
      {result(kMeta, R"(, "block_time": "x")"), "invalid type: string \"x\", expected i64"},
      {result(kMeta, R"(, "block_time": 9223372036854775808)"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      // The top level is snake_case: the camelCase key is unknown.
      {R"({"context": {"slot": 9}, "blockHeight": 4, "transaction": )" + kTransaction +
           R"(, "meta": {"fee": 1}})",
       "missing field `block_height`"},
      {"{}", "missing field `context`"},
      {"null", "invalid type: null, expected struct GetTransactionResponse"},
      {"true", "invalid type: boolean `true`, expected struct GetTransactionResponse"},
      {"[]", "invalid length 1, expected struct GetTransactionResponse with 6 elements"},
      {"[0]", "invalid length 1, expected struct GetTransactionResponse with 6 elements"},
      {R"([0, {"slot": 9}, 4])", "invalid length 3, expected struct GetTransactionResponse with 6 elements"},
      // "block_time" keeps its place in the array form, even as null.
      {R"([0, [9, null], 4, null, )" + kTransaction + ", " + kMeta + "]", "ok"},
      {R"([0, [9, null], 4, )" + kTransaction + ", " + kMeta + "]",
       "invalid type: map, expected i64"},
      {R"([0, [9, null], 4, null, )" + kTransaction + ", " + kMeta + ", 1]",
       "invalid length 7, expected fewer elements in array"},

      // Transaction, message, header and instruction: camelCase, both forms.
      {with_header(R"({"numRequiredSignatures": 255, "numReadonlySignedAccounts": 0, "numReadonlyUnsignedAccounts": 0})"),
       "ok"},
      {with_header(R"({"numRequiredSignatures": 256, "numReadonlySignedAccounts": 0, "numReadonlyUnsignedAccounts": 0})"),
       "invalid value: integer `256`, expected u8"},
      {with_header(R"({"numRequiredSignatures": -1, "numReadonlySignedAccounts": 0, "numReadonlyUnsignedAccounts": 0})"),
       "invalid value: integer `-1`, expected u8"},
      {with_header(R"({"numRequiredSignatures": 1.5, "numReadonlySignedAccounts": 0, "numReadonlyUnsignedAccounts": 0})"),
       "invalid type: floating point `1.5`, expected u8"},
      {with_header(R"({"numRequiredSignatures": 1, "numReadonlyUnsignedAccounts": 0})"),
       "missing field `numReadonlySignedAccounts`"},
      {with_header("null"), "invalid type: null, expected struct MessageHeader"},
      {with_header("[1, 0]"), "invalid length 2, expected struct MessageHeader with 3 elements"},
      {with_instruction(R"({"accounts": [0, 1, 300], "data": "", "programIdIndex": 0})"),
       "invalid value: integer `300`, expected u8"},
      {with_instruction(R"({"accounts": [], "data": "", "programIdIndex": 0})"), "ok"},
      {with_instruction(R"([[0, 1], "abc", 2])"), "ok"},
      {with_instruction(R"([2, [0, 1], "abc"])"), "invalid type: integer `2`, expected a sequence"},
      {with_instruction(R"({"accounts": [0], "data": [1], "programIdIndex": 0})"),
       "invalid type: sequence, expected a string"},
      {with_instruction(R"({"accounts": [0], "data": "x"})"), "missing field `programIdIndex`"},
      {with_instruction("7"), "invalid type: integer `7`, expected struct Instruction"},
      {R"({"context": {"slot": 9}, "block_height": 4, "meta": {"fee": 1}, "transaction": {"signatures": [1]}})",
       "invalid type: integer `1`, expected a string"},
      {R"({"context": {"slot": 9}, "block_height": 4, "meta": {"fee": 1}, "transaction": {"signatures": []}})",
       "missing field `message`"},
      {R"({"context": {"slot": 9}, "block_height": 4, "meta": {"fee": 1}, "transaction": null})",
       "invalid type: null, expected struct Transaction"},

      // Metadata: "fee" alone is required; the array form may stop after "logMessages".
      {result(R"({"err": null})"), "missing field `fee`"},
      {result(R"({"fee": 1, "logMessages": "x"})"), "invalid type: string \"x\", expected a sequence"},
      {result(R"({"fee": 1, "computeUnitsConsumed": -1})"), "invalid value: integer `-1`, expected u64"},
      {result(R"({"fee": 1, "innerInstructions": [5]})"),
       "invalid type: integer `5`, expected struct InnerInstructionEntry"},
      {result(R"({"fee": 1, "innerInstructions": [{"instructionIndex": 0}]})"),
       "missing field `instruction`"},
      {result("[null, 500]"), "invalid length 2, expected struct TransactionStatusMetadata with 5 elements"},
      {result("[]"), "invalid length 0, expected struct TransactionStatusMetadata with 5 elements"},
      {result("[null, 500, null, null, 7, null]"), "invalid length 6, expected fewer elements in array"},
      {result("null"), "invalid type: null, expected struct TransactionStatusMetadata"},
  });
}

// A given version replaces the default 0, and block_time reads null as none and accepts negative
// values.
TEST(GetTransactionResponse, OptionalMembers) {
  EXPECT_EQ(read_ok(GetTransactionResponse::from_json, result(kMeta, R"(, "version": 3)")).version, 3);
  EXPECT_EQ(read_ok(GetTransactionResponse::from_json, result(kMeta, R"(, "block_time": null)")).block_time,
            std::nullopt);
  EXPECT_EQ(read_ok(GetTransactionResponse::from_json, result(kMeta, R"(, "block_time": -5)")).block_time, -5);

  // Reads the metadata of a result built around the given meta text.
  const auto meta = [](const std::string& text) {
    return read_ok(GetTransactionResponse::from_json, result(text)).meta;
  };
  // An empty list differs from no list.
  const auto empty = meta(R"({"err": null, "fee": 500, "logMessages": [], "innerInstructions": null})");
  EXPECT_EQ(empty.err, std::nullopt);
  EXPECT_EQ(empty.log_messages, std::vector<std::string>{});
  // A null innerInstructions reads as none, unlike the empty logMessages list.
  EXPECT_EQ(empty.inner_instructions, std::nullopt);

  // The error is kept as the node wrote it, whatever its shape.
  EXPECT_EQ(meta(R"({"err": "AccountInUse", "fee": 1})").err, json::Value("AccountInUse"));
  // err is kept as a raw JSON value, so any shape reads, keys the error types would not know
  // included, and it dumps back with the same keys in the same order.
  const auto held = meta(R"({"err": {"InstructionError": [0, {"Custom": 7}], "z": [1, null]}, "fee": 1})");
  ASSERT_TRUE(held.err);
  EXPECT_EQ(held.err->dump(), R"({"InstructionError":[0,{"Custom":7}],"z":[1,null]})");
  EXPECT_EQ(meta(R"({"err": [1, 2], "fee": 1})").err, json::parse("[1, 2]").value());

  // The shortest accepted array form: err, fee and logMessages, with the last given as null.
  EXPECT_EQ(meta("[null, 500, null]"),
            (TransactionStatusMetadata{std::nullopt, 500, std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(meta("[null, 500, null, null, 7]").compute_units_consumed, 7u);
  // false as err is kept as a JSON value; an inner entry reads as [instructionIndex, instruction],
  // with the instruction itself in array form.
  EXPECT_EQ(meta(R"([false, 500, ["log"], [[1, [[0], "d", 3]]]])"),
            (TransactionStatusMetadata{json::Value(false), 500, std::vector<std::string>{"log"},
                                       std::vector<InnerInstructionEntry>{{1, {{0}, "d", 3}}},
                                       std::nullopt}));
}

// Samples for the shared record checks; the response sample sets every optional member, version
// and api_version included.
TEST(GetTransactionResponse, DeclaredRecordsReadAlikeInBothForms) {
  test::check_record_properties<Instruction>(json::parse(kInstruction).value());
  test::check_record_properties<MessageHeader>(json::parse(kHeader).value());
  test::check_record_properties<TransactionMessage>(json::parse(kMessage).value());
  test::check_record_properties<Transaction>(json::parse(kTransaction).value());
  test::check_record_properties<InnerInstructionEntry>(
      json::parse(R"({"instructionIndex": 3, "instruction": )" + kInstruction + "}").value());
  test::check_record_properties<TransactionStatusMetadata>(
      json::parse(R"({"err": {"Custom": 1}, "fee": 5, "logMessages": ["a"],
                      "innerInstructions": [[0, [[1], "x", 0]]], "computeUnitsConsumed": 9})")
          .value());
  test::check_record_properties<GetTransactionResponse>(
      json::parse(R"({"version": 1, "context": {"slot": 9, "api_version": "v"}, "block_height": 4,
                      "block_time": 17, "transaction": )" +
                  kTransaction + R"(, "meta": )" + kMeta + "}")
          .value());
}

// The signature string is written unchanged after version, and to_params wraps the same object in
// an array.
TEST(GetTransactionRequest, WritesVersionThenSignature) {
  const std::string signature =
      "5VERv8NMvzbJMEkV8xnrLkEaWRtSz9CosKDYjCJjBRnbJLgp8uirBgmQpjKhoR4tjF3ZpRzrFmBV6UjKdiSZkQUW";
  const GetTransactionRequest request{0, signature};
  EXPECT_EQ(request.to_json().dump(), R"({"version":0,"signature":")" + signature + R"("})");
  EXPECT_EQ(request.to_params().dump(), R"([{"version":0,"signature":")" + signature + R"("}])");
}

}  // namespace
