/*
 * Checks that the connected-validators request writes only its version and that the result is read
 * as a bare list of u32 ids, with out-of-range and non-integer elements rejected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "api-types/messages/get_connected_validators.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro;
using api::get_connected_validators::GetConnectedValidatorsRequest;
using Ids = std::vector<std::uint32_t>;

TEST(GetConnectedValidatorsRequest, WritesVersionAlone) {
  EXPECT_EQ(GetConnectedValidatorsRequest{}.to_params().dump(), R"([{"version":0}])");
}

TEST(GetConnectedValidatorsResult, ReadingTable) {
  using Outcome = test::Outcome<Ids>;
  // 4294967295 is the largest id accepted. 4294967296 and -1 fail as invalid values, while 1.0
  // fails as the wrong type even though it is a whole number.
  const struct {
    std::string json;
    Outcome outcome;
  } cases[] = {
      {"[]", Ids{}},
      {"[1, 2, 4294967295]", Ids{1, 2, 4294967295U}},
      {"[1, 4294967296]", "invalid value: integer `4294967296`, expected u32"},
      {"[-1]", "invalid value: integer `-1`, expected u32"},
      {"[1.0]", "invalid type: floating point `1.0`, expected u32"},
      {"[null]", "invalid type: null, expected u32"},
      {"null", "invalid type: null, expected a sequence"},
      {"7", "invalid type: integer `7`, expected a sequence"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(test::read_bare<Ids>(c.json), c.outcome);
  }
}

}  // namespace
