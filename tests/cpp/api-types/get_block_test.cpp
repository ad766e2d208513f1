/*
 * Checks that GetBlockRequest always writes its config member, either as an object naming the
 * transaction detail level or as null. Also checks that the block result is read as a bare JSON
 * value, which may itself be null.
 */
#include <gtest/gtest.h>

#include "api-types/messages/get_block.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using namespace tavro::api::get_block;

TEST(GetBlockRequest, ConfigIsNeverLeftOut) {
  const struct {
    GetBlockRequest request;
    const char* json;
  } cases[] = {
      {{0, 7, GetBlockConfig{TransactionDetails::Full}},
       R"({"version":0,"blockHeight":7,"config":{"transactionDetails":"full"}})"},
      {{0, 7, GetBlockConfig{TransactionDetails::Signatures}},
       R"({"version":0,"blockHeight":7,"config":{"transactionDetails":"signatures"}})"},
      {{0, 7, GetBlockConfig{TransactionDetails::None}},
       R"({"version":0,"blockHeight":7,"config":{"transactionDetails":"none"}})"},
      {{0, 7, std::nullopt}, R"({"version":0,"blockHeight":7,"config":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.request.to_json().dump(), c.json);
  }
  // to_params wraps the same object in a one-element array, and here it is checked only for the
  // null-config request.
  const GetBlockRequest request{0, 7, std::nullopt};
  EXPECT_EQ(request.to_params().dump(), R"([{"version":0,"blockHeight":7,"config":null}])");
}

TEST(GetBlockResult, IsAnyValueNullIncluded) {
  // read_bare reads the top-level text directly as the given type. Here null yields a Value that
  // holds null rather than an error.
  const auto result = tavro::test::read_bare<tavro::json::Value>("null");
  ASSERT_TRUE(std::holds_alternative<tavro::json::Value>(result));
  EXPECT_TRUE(std::get<tavro::json::Value>(result).is_null());
}

}  // namespace
