/*
 * Checks the transaction-count messages: the request holds only its version, and the response
 * reads version, context and a u64 count from a camelCase object or a three-element array.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_transaction_count.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro::api::get_transaction_count;
using tavro::test::read_as;
using Outcome = tavro::test::Outcome<GetTransactionCountResponse>;

TEST(GetTransactionCountRequest, HoldsOnlyTheVersion) {
  EXPECT_EQ(GetTransactionCountRequest{}.to_json().dump(), R"({"version":0})");
  EXPECT_EQ(GetTransactionCountRequest{}.to_params().dump(), R"([{"version":0}])");
}

// Expected response at slot 5 with no api version.
GetTransactionCountResponse count(std::uint16_t version, std::uint64_t value) {
  return {version, {5, std::nullopt}, value};
}

// Version is an optional u16: absent reads as 0, while null, 65536 and the text "0" all fail.
// Unknown keys such as extra are ignored. Both [] and [0] report length 1, and a fourth element is
// too many. A null count fails rather than reading as zero.
TEST(GetTransactionCountResponse, ReadingTable) {
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"context":{"slot":5},"value":3})", count(0, 3)},
      {R"({"version":1,"context":[5,null],"value":3,"extra":null})", count(1, 3)},
      {R"({"version":null,"context":{"slot":5},"value":3})", "invalid type: null, expected u16"},
      {R"({"version":65536,"context":{"slot":5},"value":3})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"version":"0","context":{"slot":5},"value":3})",
       "invalid type: string \"0\", expected u16"},
      {R"({})", "missing field `context`"},
      {R"({"value":3})", "missing field `context`"},
      {R"({"context":{"slot":5}})", "missing field `value`"},
      {R"({"context":7,"value":3})", "invalid type: integer `7`, expected struct RpcResponseContext"},
      {R"({"context":{"slot":5},"value":null})", "invalid type: null, expected u64"},
      {R"([0,{"slot":5},3])", count(0, 3)},
      {R"([])", "invalid length 1, expected struct GetTransactionCountResponse with 3 elements"},
      {R"([0])", "invalid length 1, expected struct GetTransactionCountResponse with 3 elements"},
      {R"([0,{"slot":5}])",
       "invalid length 2, expected struct GetTransactionCountResponse with 3 elements"},
      {R"([0,{"slot":5},3,4])", "invalid length 4, expected fewer elements in array"},
      {R"("3")", "invalid type: string \"3\", expected struct GetTransactionCountResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<GetTransactionCountResponse>(c.json), c.outcome);
  }
}

}  // namespace
