#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_connected_validators.hpp"
#include "tests/cpp/api-types/reading.hpp"

namespace {

using namespace tavro;
using api::get_connected_validators::GetConnectedValidatorsRequest;
using api::get_connected_validators::GetConnectedValidatorsResponse;

TEST(GetConnectedValidatorsRequest, WritesVersionAlone) {
  EXPECT_EQ(GetConnectedValidatorsRequest{}.to_params().dump(), R"([{"version":0}])");
}

TEST(GetConnectedValidatorsResponse, ReadingTable) {
  using Outcome = test::Outcome<GetConnectedValidatorsResponse>;
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {"[]", GetConnectedValidatorsResponse{}},
      {"[1, 2, 4294967295]", GetConnectedValidatorsResponse{1, 2, 4294967295U}},
      {"[1, 4294967296]", "invalid value: integer `4294967296`, expected u32"},
      {"[-1]", "invalid value: integer `-1`, expected u32"},
      {"[1.0]", "invalid type: floating point `1.0`, expected u32"},
      {"[null]", "invalid type: null, expected u32"},
      {"null", "invalid type: null, expected a sequence"},
      {"7", "invalid type: integer `7`, expected a sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_text(&api::get_connected_validators::read_response, c.json), c.outcome);
  }
}

}  // namespace
