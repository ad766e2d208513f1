/*
 * Checks that the recent-validator-config-hash request leaves out an absent config. Also checks
 * that the response reads a version and a u64 hash prefix from either a camelCase object or a
 * two-element array.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_recent_validator_config_hash.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro::api::get_recent_validator_config_hash;
using tavro::test::read_as;
using Outcome = tavro::test::Outcome<GetRecentValidatorConfigHashResponse>;

// An absent config writes no key, but a present config with no type still writes type as null.
TEST(GetRecentValidatorConfigHashRequest, ConfigKeyLeftOutWhenAbsent) {
  EXPECT_EQ(GetRecentValidatorConfigHashRequest{}.to_params().dump(), R"([{"version":0}])");
  const GetRecentValidatorConfigHashRequest no_type{0, ValidatorConfigHashConfig{}};
  EXPECT_EQ(no_type.to_json().dump(), R"({"version":0,"config":{"type":null}})");
  // The type text goes out unchanged, escaped only as JSON needs.
  const GetRecentValidatorConfigHashRequest with_type{0, ValidatorConfigHashConfig{"ü \"x\""}};
  EXPECT_EQ(with_type.to_json().dump(), R"({"version":0,"config":{"type":"ü \"x\""}})");
}

// Version reads as 0 when its key is absent. Key names match case exactly, so confighashprefix is
// ignored as an extra key and config_hash_prefix leaves the field missing. Negative and
// floating-point prefixes fail even when the value is whole, as 7e0 shows. An empty array and [7]
// both report length 1.
TEST(GetRecentValidatorConfigHashResponse, ReadingTable) {
  const struct {
    const char* json;
    Outcome outcome;
  } cases[] = {
      {R"({"configHashPrefix":7})", GetRecentValidatorConfigHashResponse{0, 7}},
      {R"({"version":3,"configHashPrefix":18446744073709551615,"confighashprefix":"x"})",
       GetRecentValidatorConfigHashResponse{3, UINT64_MAX}},
      {R"({})", "missing field `configHashPrefix`"},
      {R"({"config_hash_prefix":7})", "missing field `configHashPrefix`"},
      {R"({"version":null,"configHashPrefix":7})", "invalid type: null, expected u16"},
      {R"({"configHashPrefix":-7})", "invalid value: integer `-7`, expected u64"},
      {R"({"configHashPrefix":7e0})", "invalid type: floating point `7.0`, expected u64"},
      {R"([0,7])", GetRecentValidatorConfigHashResponse{0, 7}},
      {R"([7])",
       "invalid length 1, expected struct GetRecentValidatorConfigHashResponse with 2 elements"},
      {R"([])",
       "invalid length 1, expected struct GetRecentValidatorConfigHashResponse with 2 elements"},
      {R"([0,7,8])", "invalid length 3, expected fewer elements in array"},
      {R"(true)",
       "invalid type: boolean `true`, expected struct GetRecentValidatorConfigHashResponse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_as<GetRecentValidatorConfigHashResponse>(c.json), c.outcome);
  }
}

}  // namespace
