#include "sdk/pubkey_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavro::sdk {
namespace {

// Keys that differ only in their last two bytes, as counters written
// big-endian do: a hash of the leading bytes alone would put them all in one
// slot.
Pubkey counter_key(std::uint32_t n) {
  Pubkey::Bytes bytes{};
  bytes[30] = static_cast<std::uint8_t>(n >> 8);
  bytes[31] = static_cast<std::uint8_t>(n);
  return Pubkey(bytes);
}

TEST(PubkeyMap, KeepsFirstValuesAndOrderAcrossGrowth) {
  for (const std::size_t reserved : {std::size_t{0}, std::size_t{1000}}) {
    SCOPED_TRACE(reserved);
    PubkeyMap<std::uint32_t> map(reserved);
    for (std::uint32_t n = 0; n < 1000; ++n) {
      const auto [entry, added] = map.try_emplace(counter_key(n), n);
      EXPECT_TRUE(added);
      EXPECT_EQ(entry.value, n);
      // Every earlier key answers again with its first value, whatever grew since.
      const auto [again, added_again] = map.try_emplace(counter_key(n / 2), 0);
      EXPECT_FALSE(added_again);
      EXPECT_EQ(again.value, n / 2);
    }
    ASSERT_EQ(map.size(), 1000u);
    for (std::uint32_t n = 0; n < 1000; ++n) {
      ASSERT_NE(map.find(counter_key(n)), nullptr) << n;
      EXPECT_EQ(*map.find(counter_key(n)), n);
      EXPECT_EQ(map.entries()[n].key, counter_key(n));
    }
    EXPECT_EQ(map.find(counter_key(1000)), nullptr);
    EXPECT_EQ(map.find(Pubkey(Pubkey::Bytes{1})), nullptr);
  }
  EXPECT_EQ(PubkeyMap<int>().find(Pubkey()), nullptr);
}

}  // namespace
}  // namespace tavro::sdk
