/*
 * Checks that the full-nodes request writes only its version. Also checks that the response is
 * read as a bare list of two-element [key, amount] tuples, where the amount is read as u128. The
 * rows cover the largest u64 amount, negative and fractional amounts, and tuples of the wrong
 * shape.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_connected_full_nodes.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro;
using api::get_connected_full_nodes::GetConnectedFullNodesRequest;
using api::get_connected_full_nodes::GetConnectedFullNodesResponse;

TEST(GetConnectedFullNodesRequest, WritesVersionAlone) {
  EXPECT_EQ(GetConnectedFullNodesRequest{}.to_params().dump(), R"([{"version":0}])");
}

TEST(GetConnectedFullNodesResponse, ReadingTable) {
  using Outcome = test::Outcome<GetConnectedFullNodesResponse>;
  // Tuples are strictly positional. The key must come first, and an object such as {"K1": 1500} is
  // refused. A short tuple is reported against size 2, while a long one is reported as having too
  // many elements.
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {"[]", GetConnectedFullNodesResponse{}},
      {R"([["K1", 1500], ["K2", 18446744073709551615]])",
       GetConnectedFullNodesResponse{{"K1", 1500}, {"K2", 18446744073709551615ULL}}},
      {R"([["K1"]])", "invalid length 1, expected a tuple of size 2"},
      {R"([[]])", "invalid length 0, expected a tuple of size 2"},
      {R"([["K1", 1, 2]])", "invalid length 3, expected fewer elements in array"},
      {R"([["K1", -1]])", "invalid value: integer `-1`, expected u128"},
      {R"([["K1", 1.5]])", "invalid type: floating point `1.5`, expected u128"},
      // Beyond 64 bits the JSON reader holds a floating-point number.
      {R"([["K1", 18446744073709551616]])",
       "invalid type: floating point `1.8446744073709552e19`, expected u128"},
      {R"([[1500, "K1"]])", "invalid type: integer `1500`, expected a string"},
      {R"([{"K1": 1500}])", "invalid type: map, expected a tuple of size 2"},
      {R"([null])", "invalid type: null, expected a tuple of size 2"},
      {"null", "invalid type: null, expected a sequence"},
      {"{}", "invalid type: map, expected a sequence"},
  };
  // read_bare reads the text with no surrounding record, so a top-level null or object fails as
  // not being a sequence.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_bare<GetConnectedFullNodesResponse>(c.json), c.outcome);
  }
}

}  // namespace
