/*
 * Checks that the airdrop request writes its keys in the order version, pubkey, nubrels.
 */
#include <gtest/gtest.h>

#include "api-types/messages/request_airdrop.hpp"

namespace {

// The amount is written as a plain integer, 1000000000.
TEST(RequestAirdropRequest, WritesVersionPubkeyThenNubrels) {
  const tavro::api::request_airdrop::RequestAirdropRequest request{
      0, "9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin", 1000000000};
  EXPECT_EQ(request.to_params().dump(),
            R"([{"version":0,"pubkey":"9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin",)"
            R"("nubrels":1000000000}])");
}

}  // namespace
