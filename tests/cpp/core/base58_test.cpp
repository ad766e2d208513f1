/*
 * Checks Base58 encoding and decoding against known pairs. It also checks base58_decode_into,
 * which writes into a caller's buffer and returns the number of bytes written, and the refusal of
 * characters outside the alphabet.
 */
#include "core/base58.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tavro::core::Base58Error;
using tavro::core::base58_decode;
using tavro::core::base58_decode_into;
using tavro::core::base58_encode;

struct KnownText {
  std::vector<std::uint8_t> bytes;
  const char* text;
};

TEST(Base58, EncodesKnownValues) {
  // Each pair is checked both ways. Leading zero bytes map one to one onto leading 1 characters,
  // as {0, 0, 1} shows.
  const KnownText cases[] = {
      {{}, ""},
      {{0}, "1"},
      {{0, 0, 1}, "112"},
      {{0x61}, "2g"},
      {{0x62, 0x62, 0x62}, "a3gV"},
      {{0x73, 0x69, 0x6d, 0x70, 0x6c, 0x79, 0x20, 0x61, 0x20, 0x6c, 0x6f, 0x6e, 0x67, 0x20, 0x73,
        0x74, 0x72, 0x69, 0x6e, 0x67},
       "2cFupjhnEsSn59qHXstmK2ffpLv2"},
      {{0xff, 0xff}, "LUv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base58_encode(c.bytes), c.text);
    EXPECT_EQ(base58_decode(c.text).value(), c.bytes) << c.text;
  }
}

TEST(Base58, DecodingNeverWritesPastTheBuffer) {
  std::uint8_t buffer[4] = {};
  // Five leading 1 characters need five zero bytes, one more than the buffer holds.
  EXPECT_EQ(base58_decode_into("11111", buffer).error(), Base58Error::TooLarge);
  EXPECT_EQ(base58_decode_into("7YXq9G", buffer).value(), 4u);   // 0xffffffff
  EXPECT_EQ(base58_decode_into("7YXq9H", buffer).error(), Base58Error::TooLarge);
  // The leading 1 adds a zero byte in front of the two bytes of LUv, so three bytes are written.
  EXPECT_EQ(base58_decode_into("1LUv", buffer).value(), 3u);
}

TEST(Base58, RefusesCharactersOutsideTheAlphabet) {
  for (const char* text : {"0", "O", "I", "l", "2g+", "\xc3\xa9", " 2g"}) {
    EXPECT_EQ(base58_decode(text).error(), Base58Error::InvalidCharacter) << text;
  }
}

}  // namespace
