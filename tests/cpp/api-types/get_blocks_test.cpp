/*
 * Checks that GetBlocksRequest writes endSlot as null when it is absent instead of leaving it out.
 * Also checks that the blocks result is read as a plain list of u64 slots.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "api-types/messages/get_blocks.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"

namespace {

using tavro::api::get_blocks::GetBlocksRequest;
using tavro::test::read_bare;
using Slots = std::vector<std::uint64_t>;

TEST(GetBlocksRequest, EndSlotIsWrittenAsNullWhenAbsent) {
  const GetBlocksRequest open_ended{0, 10, std::nullopt};
  EXPECT_EQ(open_ended.to_params().dump(), R"([{"version":0,"startSlot":10,"endSlot":null}])");
  // UINT64_MAX is written as its exact digits, so the full u64 range survives in the text.
  const GetBlocksRequest bounded{0, 10, UINT64_MAX};
  EXPECT_EQ(bounded.to_json().dump(),
            R"({"version":0,"startSlot":10,"endSlot":18446744073709551615})");
}

TEST(GetBlocksResult, IsAListOfSlotsInTheReplysOrder) {
  const struct {
    const char* json;
    tavro::test::Outcome<Slots> outcome;
  } cases[] = {
      {R"([9,3,18446744073709551615])", Slots{9, 3, UINT64_MAX}},
      {R"([])", Slots{}},
      {R"([1,null])", "invalid type: null, expected u64"},
      {R"([1,-2])", "invalid value: integer `-2`, expected u64"},
      {R"(null)", "invalid type: null, expected a sequence"},
      {R"({"0":1})", "invalid type: map, expected a sequence"},
  };
  // Slots keep the reply's order without sorting, as in [9,3,...]. A null or negative element
  // fails the whole read, and a top-level null or map is refused as not a sequence.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_bare<Slots>(c.json), c.outcome);
  }
}

}  // namespace
