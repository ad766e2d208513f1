/*
 * Checks that RequestBlockHeightConfig is itself the whole request, writing minContextSlot as null
 * by default and as a number when set.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_block_height.hpp"

namespace {

using tavro::api::get_block_height::RequestBlockHeightConfig;

TEST(RequestBlockHeightConfig, IsTheWholeRequest) {
  EXPECT_EQ(RequestBlockHeightConfig{}.to_params().dump(), R"([{"version":0,"minContextSlot":null}])");
  const RequestBlockHeightConfig with_slot{0, 42};
  EXPECT_EQ(with_slot.to_json().dump(), R"({"version":0,"minContextSlot":42})");
}

}  // namespace
