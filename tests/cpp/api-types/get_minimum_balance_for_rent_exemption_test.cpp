/*
 * Checks that the rent-exemption request writes its length under the snake_case key data_length,
 * after the version.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_minimum_balance_for_rent_exemption.hpp"

namespace {

TEST(GetMinimumBalanceForRentExemptionRequest, DataLengthKeyIsSnakeCase) {
  const tavro::api::get_minimum_balance_for_rent_exemption::GetMinimumBalanceForRentExemptionRequest
      request{0, 128};
  EXPECT_EQ(request.to_params().dump(), R"([{"version":0,"data_length":128}])");
}

}  // namespace
