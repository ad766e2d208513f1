/*
 * Hashes generated inputs with Blake3 and compares the hex digests against reference vectors read
 * from a data file. Each input is hashed in one call, then again through update in fixed step
 * sizes followed by finalize, so chunk boundaries cannot change the result.
 */
#include "sdk/blake3.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/cpp/support/hex.hpp"

namespace tavro::sdk {
namespace {

using test::to_hex;

std::vector<std::uint8_t> input_of(std::size_t length) {
  std::vector<std::uint8_t> input(length);
  for (std::size_t i = 0; i < length; ++i) {
    // Bytes count 0..250 and then repeat, so byte 251 is 0 again.
    input[i] = static_cast<std::uint8_t>(i % 251);
  }
  return input;
}

// Vectors from the `blake3` Python package (data/make_blake3_vectors.py).
TEST(Blake3, MatchesReferenceVectorsWhetherFedWholeOrInSteps) {
  std::ifstream vectors(TAVRO_TEST_DATA_DIR "/blake3_vectors.txt");
  ASSERT_TRUE(vectors) << "missing blake3_vectors.txt";
  std::size_t length;
  std::string expected;
  int count = 0;
  while (vectors >> length >> expected) {
    SCOPED_TRACE(length);
    const auto input = input_of(length);
    EXPECT_EQ(to_hex(Blake3::hash(input)), expected);
    // The last chunk is shorter when the length is not a multiple: length 100 in steps of 64 feeds
    // 64 and then 36.
    for (const std::size_t step : {1u, 63u, 64u, 1000u, 1024u}) {
      Blake3 hasher;
      for (std::size_t at = 0; at < input.size(); at += step) {
        hasher.update(std::span(input).subspan(at, std::min(step, input.size() - at)));
      }
      EXPECT_EQ(to_hex(hasher.finalize()), expected) << "in steps of " << step;
    }
    ++count;
  }
  // Fails if the file holds fewer or more than 15 vectors, or if reading stopped early.
  EXPECT_EQ(count, 15);
}

}  // namespace
}  // namespace tavro::sdk
