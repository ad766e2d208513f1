/*
 * Checks that GetHealthRequest leaves detailed out when it is absent but writes it when set,
 * whether true or false. Also checks that the health result is read as a plain string that refuses
 * null.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_health.hpp"
#include "json/record.hpp"

namespace {

using tavro::api::get_health::GetHealthRequest;

TEST(GetHealthRequest, DetailedIsLeftOutWhenAbsent) {
  // What the client's health query sends.
  EXPECT_EQ(GetHealthRequest{}.to_params().dump(), R"([{"version":0}])");
  const GetHealthRequest detailed{0, true};
  EXPECT_EQ(detailed.to_json().dump(), R"({"version":0,"detailed":true})");
  const GetHealthRequest brief{0, false};
  EXPECT_EQ(brief.to_json().dump(), R"({"version":0,"detailed":false})");
}

TEST(GetHealthResult, IsAText) {
  namespace json = tavro::json;
  // Both reads use the same NullWord::Null setting, so only the input value differs. The null
  // input is refused with the string reader's message.
  EXPECT_EQ(json::from_json<std::string>(json::Value("ok"), json::NullWord::Null).value(), "ok");
  const auto null = json::from_json<std::string>(json::Value(nullptr), json::NullWord::Null);
  ASSERT_FALSE(null);
  EXPECT_EQ(null.error().message, "invalid type: null, expected a string");
}

}  // namespace
