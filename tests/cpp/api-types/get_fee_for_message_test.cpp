/*
 * Checks that GetFeeForMessageRequest writes its message text as given, and reads
 * GetFeeForMessageResponse, whose value is an optional u64 fee. fee builds the expected record
 * with context slot 5 and no api_version, so the rows differ only in version and value.
 */
#include <gtest/gtest.h>

#include <optional>

#include "api-types/messages/get_fee_for_message.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro::api::get_fee_for_message;
using tavro::test::read_as;
using Outcome = tavro::test::Outcome<GetFeeForMessageResponse>;

TEST(GetFeeForMessageRequest, SendsTheMessageUnchanged) {
  // The message is sent without any check or encoding. The non-ASCII character appears unescaped
  // in the written text.
  const GetFeeForMessageRequest request{0, "not even base64 \u00e9"};
  EXPECT_EQ(request.to_params().dump(), "[{\"version\":0,\"message\":\"not even base64 \u00e9\"}]");
}

GetFeeForMessageResponse fee(std::uint16_t version, std::optional<std::uint64_t> value) {
  return {version, {5, std::nullopt}, value};
}

// In object form a missing value and a null value both read as no fee, but in array form the third
// position must be present. A fourth element is reported as too many, and the empty array is
// reported as length 1.
TEST(GetFeeForMessageResponse, ReadingTable) {
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"context":{"slot":5}})", fee(0, std::nullopt)},
      {R"({"context":{"slot":5},"value":null})", fee(0, std::nullopt)},
      {R"({"version":2,"context":{"slot":5},"value":5000})", fee(2, 5000)},
      {R"({"version":null,"context":{"slot":5}})", "invalid type: null, expected u16"},
      {R"({"version":70000,"context":{"slot":5}})", "invalid value: integer `70000`, expected u16"},
      {R"({"context":{"slot":5},"value":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"value":1})", "missing field `context`"},
      {R"([0,{"slot":5},null])", fee(0, std::nullopt)},
      {R"([0,[5,null],7])", fee(0, 7)},
      {R"([0,{"slot":5}])", "invalid length 2, expected struct GetFeeForMessageResponse with 3 elements"},
      {R"([])", "invalid length 1, expected struct GetFeeForMessageResponse with 3 elements"},
      {R"([0,{"slot":5},null,null])", "invalid length 4, expected fewer elements in array"},
      {R"(null)", "invalid type: null, expected struct GetFeeForMessageResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<GetFeeForMessageResponse>(c.json), c.outcome);
  }
}

}  // namespace
