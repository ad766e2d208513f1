/*
 * Checks reading of the triggered-transactions reply and of each TriggeredTransaction in it, from
 * object and array forms. read_as yields either the record or the reader's error text, so one
 * EXPECT_EQ covers both successes and failures.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_triggered_transactions.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro;
using api::get_triggered_transactions::GetTriggeredTransactionsResponse;
using api::get_triggered_transactions::TriggeredTransaction;

// A TriggeredTransaction reads from camelCase keys or from exactly two elements, [signature,
// blockNumber]. An unknown key such as "slot" is skipped whatever its value. A negative
// blockNumber fails as u64.
TEST(TriggeredTransaction, ReadingTable) {
  using Outcome = test::Outcome<TriggeredTransaction>;
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"signature": "sig", "blockNumber": 9})", TriggeredTransaction{"sig", 9}},
      {R"({"slot": [1, {}], "signature": "sig", "blockNumber": 9})", TriggeredTransaction{"sig", 9}},
      {R"(["sig", 9])", TriggeredTransaction{"sig", 9}},
      {R"({"signature": "sig", "blockNumber": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"signature": "sig", "block_number": 9})", "missing field `blockNumber`"},
      {R"(["sig"])", "invalid length 1, expected struct TriggeredTransaction with 2 elements"},
      {R"(["sig", 9, 10])", "invalid length 3, expected fewer elements in array"},
      {R"("sig")", "invalid type: string \"sig\", expected struct TriggeredTransaction"},
  };
  for (const auto& c : cases) {
    // Names the failing input in the report, since every case shares one assertion.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<TriggeredTransaction>(c.json), c.outcome);
  }
}

// A missing version reads the same as a default-built response, and so does a version of 0 in
// array form, [0, []]. An explicit null version is rejected as not a u16. The entries in one list
// may mix forms, e.g. ["a", 1] and a keyed object.
TEST(GetTriggeredTransactionsResponse, ReadingTable) {
  using Outcome = test::Outcome<GetTriggeredTransactionsResponse>;
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {R"({"transactions": []})", GetTriggeredTransactionsResponse{}},
      {R"({"version": 1, "transactions": [["a", 1], {"signature": "b", "blockNumber": 2}]})",
       GetTriggeredTransactionsResponse{1, {{"a", 1}, {"b", 2}}}},
      {R"({"version": null, "transactions": []})", "invalid type: null, expected u16"},
      {R"({"transactions": [null]})", "invalid type: null, expected struct TriggeredTransaction"},
      {R"({"version": 0})", "missing field `transactions`"},
      {R"([0])", "invalid length 1, expected struct GetTriggeredTransactionsResponse with 2 elements"},
      {R"([0, []])", GetTriggeredTransactionsResponse{}},
      {R"(3)", "invalid type: integer `3`, expected struct GetTriggeredTransactionsResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_as<GetTriggeredTransactionsResponse>(c.json), c.outcome);
  }
}

}  // namespace
