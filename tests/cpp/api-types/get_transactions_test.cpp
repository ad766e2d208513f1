/*
 * Checks how the get_transactions request is written and how its response is read. Each table
 * pairs an input with the exact JSON text, or with "ok" or the reader's error message. The request
 * is checked both as a bare object and as the one-element params array. The response is read
 * through check_cases and read_ok, both in the keyed object form and in the positional array form.
 * TransactionInfo entries may mix the two forms within one list.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_transactions.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_transactions;
using test::check_cases;
using test::read_ok;

// An absent config drops the "config" key, but an empty one writes "{}". Inside config, each
// member that holds nothing is left out. Present members keep the order limit, before, encoding,
// maxSupportedTransactionVersion, as the last case shows with all four set.
TEST(GetTransactionsRequest, WritesOnlyWhatIsPresent) {
  const struct {
    GetTransactionsRequest request;
    const char* json;
  } cases[] = {
      {{0, std::nullopt}, R"({"version":0})"},
      {{0, GetTransactionsConfig{}}, R"({"version":0,"config":{}})"},
      {{0, GetTransactionsConfig{10, {}, {}, {}}}, R"({"version":0,"config":{"limit":10}})"},
      {{0, GetTransactionsConfig{5, "abc", {}, {}}}, R"({"version":0,"config":{"limit":5,"before":"abc"}})"},
      // Zero and the empty text are values, not absence.
      {{0, GetTransactionsConfig{0, "", {}, 0}},
       R"({"version":0,"config":{"limit":0,"before":"","maxSupportedTransactionVersion":0}})"},
      {{0, GetTransactionsConfig{65535, "s", "json", 255}},
       R"({"version":0,"config":{"limit":65535,"before":"s","encoding":"json","maxSupportedTransactionVersion":255}})"},
  };
  for (const auto& c : cases) {
    // to_params wraps the to_json object in a one-element array, so the expected text is the same
    // object in brackets, e.g. [{"version":0}].
    EXPECT_EQ(c.request.to_json().dump(), c.json);
    EXPECT_EQ(c.request.to_params().dump(), std::string("[") + c.json + "]");
  }
  // A default config writes an empty object when written on its own, not only inside a request.
  EXPECT_EQ(GetTransactionsConfig{}.to_json().dump(), "{}");
}

// This is a member text, not a whole object, so it is spliced in after "{" and joined to later
// members with a comma.
const std::string kContext = R"("context": {"slot": 3})";

// Builds a response whose value list holds one entry. For example, result_with("null") gives
// {"context": {"slot": 3}, "value": [null]}.
std::string result_with(const std::string& entry) {
  return "{" + kContext + R"(, "value": [)" + entry + "]}";
}

// The array form of the response needs exactly two elements, [context, value]. The array form of
// TransactionInfo needs all seven, in the order signature, slot, blockHeight, blockTime, err,
// memo, version. Optional members still take a slot, filled with null. Too few elements names the
// count expected, and too many is reported as "expected fewer elements in array".
TEST(GetTransactionsResponse, ReadingTable) {
  check_cases(GetTransactionsResponse::from_json, {
      {"{" + kContext + R"(, "value": []})", "ok"},
      {"{" + kContext + R"(, "value": null})", "invalid type: null, expected a sequence"},
      {"{" + kContext + "}", "missing field `value`"},
      // It has no "version": one is skipped like any unknown key.
      {"{" + kContext + R"(, "version": "x", "value": []})", "ok"},
      {"null", "invalid type: null, expected struct GetTransactionsResponse"},
      {R"([[3, null], []])", "ok"},
      {R"([[3, null]])", "invalid length 1, expected struct GetTransactionsResponse with 2 elements"},
      {R"([[3, null], [], 0])", "invalid length 3, expected fewer elements in array"},
      {result_with("null"), "invalid type: null, expected struct TransactionInfo"},
      {result_with(R"({"signature": "s", "slot": 1, "blockHeight": 2})"), "ok"},
      // camelCase here: the snake_case key is unknown.
      {result_with(R"({"signature": "s", "slot": 1, "block_height": 2})"), "missing field `blockHeight`"},
      {result_with(R"({"slot": 1})"), "missing field `signature`"},
      {result_with(R"({"signature": "s", "slot": 1, "blockHeight": 2, "memo": 5})"),
       "invalid type: integer `5`, expected a string"},
      // "version" here is the transaction's version text.
      {result_with(R"({"signature": "s", "slot": 1, "blockHeight": 2, "version": 0})"),
       "invalid type: integer `0`, expected a string"},
      {result_with(R"({"signature": "s", "slot": -1, "blockHeight": 2})"),
       "invalid value: integer `-1`, expected u64"},
      {result_with(R"({"signature": "s", "slot": 1, "blockHeight": 2, "blockTime": 1.0})"),
       "invalid type: floating point `1.0`, expected i64"},
      {result_with(R"(["s", 1, 2, null, null, null])"),
       "invalid length 6, expected struct TransactionInfo with 7 elements"},
      {result_with(R"(["s", 1, 2, null, null, null, null])"), "ok"},
  });
}

// read_ok adds a test failure and returns a default record if reading fails, so the size check
// below guards the indexing. Entries keep their input order, and object and array forms may be
// mixed in one list.
TEST(GetTransactionsResponse, ReadsEntriesInOrder) {
  const auto r = read_ok(GetTransactionsResponse::from_json,
                         "{" + kContext + R"(, "value": [
      {"signature": "a", "slot": 1, "blockHeight": 2},
      {"signature": "b", "slot": 3, "blockHeight": 4, "blockTime": -6, "err": {"Custom": [1, 2]},
       "memo": "m", "version": "0"},
      ["c", 5, 6, null, "AccountInUse", null, "legacy"]]})");
  EXPECT_EQ(r.context.slot, 3u);
  ASSERT_EQ(r.value.size(), 3u);
  // Absent optional keys read as empty. The err member keeps whatever JSON it was given, an object
  // in the second entry and a bare string in the third. blockTime may be negative, e.g. -6.
  EXPECT_EQ(r.value[0], (TransactionInfo{"a", 1, 2, {}, {}, {}, {}}));
  EXPECT_EQ(r.value[1], (TransactionInfo{"b", 3, 4, -6, json::parse(R"({"Custom": [1, 2]})").value(), "m", "0"}));
  EXPECT_EQ(r.value[2], (TransactionInfo{"c", 5, 6, {}, json::Value("AccountInUse"), {}, "legacy"}));
}

// Each record gets one sample. The response sample gives its context and its entry in array form
// inside an object-form outer record.
TEST(GetTransactionsResponse, DeclaredRecordsReadAlikeInBothForms) {
  test::check_record_properties<TransactionInfo>(
      json::parse(R"({"signature": "s", "slot": 1, "blockHeight": 2, "blockTime": 3, "err": [0],
                      "memo": "m", "version": "0"})")
          .value());
  test::check_record_properties<GetTransactionsResponse>(
      json::parse(R"({"context": [1, "v"], "value": [["s", 1, 2, null, null, null, null]]})").value());
}

}  // namespace
