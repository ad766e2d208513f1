/*
 * Checks the request's params text and the reading of the reply. The reply is read from object and
 * array forms into a record or an error text. The record declares only context and value.
 */
#include <gtest/gtest.h>

#include "api-types/messages/is_blockhash_valid.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro::api::is_blockhash_valid;
using tavro::test::read_as;
using Outcome = tavro::test::Outcome<IsBlockhashValidResponse>;

// The keys are written in the order version then blockhash, inside a one-element params array.
TEST(IsBlockhashValidRequest, WritesVersionThenBlockhash) {
  const IsBlockhashValidRequest request{0, "4sGjMW1sUnHzSxGspuhpqLDx6wiyjNtZAMdL4VZHirAn"};
  EXPECT_EQ(request.to_params().dump(),
            R"([{"version":0,"blockhash":"4sGjMW1sUnHzSxGspuhpqLDx6wiyjNtZAMdL4VZHirAn"}])");
}

// value must be a real boolean: null and 1 are both rejected. The array form needs exactly two
// elements, [context, value]. An extra key in object form is skipped, but an extra element in
// array form shifts every position.
TEST(IsBlockhashValidResponse, ReadingTable) {
  const IsBlockhashValidResponse valid{{5, std::nullopt}, true};
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"context":{"slot":5},"value":true})", valid},
      // It declares no "version": one in the reply is an unknown key.
      {R"({"version":"any","context":{"slot":5},"value":true})", valid},
      {R"({"context":{"slot":5},"value":false})", IsBlockhashValidResponse{{5, std::nullopt}, false}},
      {R"({"context":{"slot":5},"value":null})", "invalid type: null, expected a boolean"},
      {R"({"context":{"slot":5},"value":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"context":{"slot":5}})", "missing field `value`"},
      {R"({"value":true})", "missing field `context`"},
      {R"([{"slot":5},true])", valid},
      {R"([{"slot":5}])", "invalid length 1, expected struct IsBlockhashValidResponse with 2 elements"},
      {R"([])", "invalid length 0, expected struct IsBlockhashValidResponse with 2 elements"},
      {R"([{"slot":5},true,1])", "invalid length 3, expected fewer elements in array"},
      // The array form has no version to skip: a leading 0 is read as the context.
      {R"([0,{"slot":5},true])", "invalid type: integer `0`, expected struct RpcResponseContext"},
      {R"(null)", "invalid type: null, expected struct IsBlockhashValidResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<IsBlockhashValidResponse>(c.json), c.outcome);
  }
}

}  // namespace
