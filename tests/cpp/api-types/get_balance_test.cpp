/*
 * Checks how GetBalanceResponse is read from JSON text and how GetBalanceRequest is written. read
 * turns text into an Outcome holding either the record or the reader's message, so each table row
 * compares one variant with another. response builds the expected record from the version, the
 * context's slot and api_version, and the value. The table shows that a missing version defaults
 * to 0, that unknown keys are ignored at any depth, and that both object and positional forms are
 * accepted.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "api-types/messages/get_balance.hpp"
#include "json/text_reader.hpp"

namespace {

using namespace tavro::api;
using get_balance::GetBalanceRequest;
using get_balance::GetBalanceResponse;

// Either the record read, or the reader's error text.
using Outcome = std::variant<GetBalanceResponse, std::string>;

// Reading happens in two stages, parsing the text and then reading the record. The "bad test JSON"
// prefix keeps a broken test string apart from a genuine reader error.
Outcome read(const std::string& text) {
  auto value = tavro::json::parse(text);
  if (!value) {
    return "bad test JSON: " + value.error().message;
  }
  auto response = GetBalanceResponse::from_json(*value);
  if (!response) {
    return response.error().message;
  }
  return *response;
}

// The context is built from slot and api_version in that order, matching the positional [slot,
// api_version] form in the table.
GetBalanceResponse response(std::uint16_t version, std::uint64_t slot,
                            std::optional<std::string> api_version, std::uint64_t value) {
  return {version, {slot, std::move(api_version)}, value};
}

// A positional context needs both of its elements: [5] fails while [5, null] reads. In object form
// api_version may be left out. For the outer array, a short array is reported against the 3
// elements expected, and a fourth element is reported as too many.
TEST(GetBalanceResponse, ReadingTable) {
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"context": {"slot": 5}, "value": 7})", response(0, 5, std::nullopt, 7)},
      {R"({"version": 2, "context": {"slot": 5, "api_version": "2.1"}, "value": 7})",
       response(2, 5, "2.1", 7)},
      {R"({"version": null, "context": {"slot": 5}, "value": 7})",
       "invalid type: null, expected u16"},
      {R"({"version": 70000, "context": {"slot": 5}, "value": 7})",
       "invalid value: integer `70000`, expected u16"},
      {R"({"context": {"slot": 5}})", "missing field `value`"},
      {R"({})", "missing field `context`"},
      {R"({"context": {"slot": 5}, "value": -1})", "invalid value: integer `-1`, expected u64"},
      {R"({"context": {"slot": 5}, "value": 1.0})", "invalid type: floating point `1.0`, expected u64"},
      {R"({"context": {"slot": "5"}, "value": 7})", "invalid type: string \"5\", expected u64"},
      {R"({"context": {"slot": 5, "api_version": 5}, "value": 7})",
       "invalid type: integer `5`, expected a string"},
      {R"({"x": [1, {"y": null}], "context": {"slot": 5, "z": true}, "value": 7, "w": "q"})",
       response(0, 5, std::nullopt, 7)},
      {R"([0, {"slot": 5}, 7])", response(0, 5, std::nullopt, 7)},
      {R"([0, [5, null], 7])", response(0, 5, std::nullopt, 7)},
      {R"([0, [5], 7])", "invalid length 1, expected struct RpcResponseContext with 2 elements"},
      {R"([])", "invalid length 1, expected struct GetBalanceResponse with 3 elements"},
      {R"([0, {"slot": 5}])", "invalid length 2, expected struct GetBalanceResponse with 3 elements"},
      {R"([0, {"slot": 5}, 7, 8])", "invalid length 4, expected fewer elements in array"},
      {R"({"context": null, "value": 7})", "invalid type: null, expected struct RpcResponseContext"},
      {R"(null)", "invalid type: null, expected struct GetBalanceResponse"},
      {R"(12)", "invalid type: integer `12`, expected struct GetBalanceResponse"},
      {R"("x")", "invalid type: string \"x\", expected struct GetBalanceResponse"},
  };
  for (const auto& c : cases) {
    // The rows have no names, so SCOPED_TRACE puts the input text into any failure message.
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read(c.json), c.outcome);
  }
}

// Members are written in declaration order, version first, and the address text is written
// unchanged.
TEST(GetBalanceRequest, WritesVersionThenAddress) {
  const GetBalanceRequest request{0, "9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin"};
  EXPECT_EQ(request.to_json().dump(),
            R"({"version":0,"address":"9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin"})");
  EXPECT_EQ(request.to_params().dump(),
            R"([{"version":0,"address":"9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin"}])");
}

}  // namespace
