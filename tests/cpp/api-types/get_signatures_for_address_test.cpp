/*
 * Checks how the signatures-for-address request writes its optional config: a missing config drops
 * the config key, and each absent member drops its own key.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_signatures_for_address.hpp"

namespace {

using namespace tavro::api::get_signatures_for_address;

// A present but empty config writes {}, and the members that are present come out in limit,
// before, until order, whichever are left out.
TEST(GetSignaturesForAddressRequest, AbsentValuesLeaveTheirKeysOut) {
  const struct {
    std::optional<GetSignaturesForAddressConfig> config;
    const char* json;
  } cases[] = {
      {std::nullopt, R"({"version":0,"address":"K"})"},
      {GetSignaturesForAddressConfig{}, R"({"version":0,"address":"K","config":{}})"},
      {GetSignaturesForAddressConfig{10, std::nullopt, std::nullopt},
       R"({"version":0,"address":"K","config":{"limit":10}})"},
      {GetSignaturesForAddressConfig{std::nullopt, std::nullopt, "u"},
       R"({"version":0,"address":"K","config":{"until":"u"}})"},
      {GetSignaturesForAddressConfig{65535, "b", "u"},
       R"({"version":0,"address":"K","config":{"limit":65535,"before":"b","until":"u"}})"},
  };
  for (const auto& c : cases) {
    const GetSignaturesForAddressRequest request{0, "K", c.config};
    EXPECT_EQ(request.to_json().dump(), c.json);
    EXPECT_EQ(request.to_params().dump(), std::string("[") + c.json + "]");
  }
}

}  // namespace
