/*
 * Checks that a default-built health request writes only version 0, as a one-element params array.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_validator_health.hpp"

namespace {

TEST(GetValidatorHealthRequest, HoldsOnlyTheVersion) {
  const tavro::api::get_validator_health::GetValidatorHealthRequest request;
  EXPECT_EQ(request.to_params().dump(), R"([{"version":0}])");
}

}  // namespace
