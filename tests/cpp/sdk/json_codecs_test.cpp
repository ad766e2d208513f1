/*
 * Checks that the JSON codecs read and write Pubkey and Signature as arrays of byte integers. A
 * record type declares its fields through json::field, which lets the codec read it from an object
 * by field name or from an array by field position. It also checks the exact error texts for wrong
 * lengths, out-of-range elements and text input.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "json/record.hpp"
#include "sdk/json_codecs.hpp"

namespace {

using namespace tavro;

// signature is marked json::optional, so it may be left out on input; on output it is written as
// null.
struct Stored {
  sdk::Pubkey pubkey;
  std::optional<sdk::Signature> signature;

  static constexpr json::RecordInfo json_record{"Stored"};
  static constexpr auto json_fields = std::tuple{
      json::field("pubkey", &Stored::pubkey),
      json::field("signature", &Stored::signature, json::optional),
  };
};

// Gives array text with count copies of value, e.g. count 3, value 7 gives "[7,7,7]"; a count of 0
// gives "[]".
std::string bytes_text(std::size_t count, int value) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    text += (i ? "," : "") + std::to_string(value);
  }
  return text + "]";
}

TEST(JsonCodecs, KeysAreByteArrays) {
  const auto read = json::from_json_str<Stored>("{\"pubkey\": " + bytes_text(32, 7) + "}");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->pubkey.bytes()[31], 7);
  EXPECT_EQ(json::to_json(*read).dump(), "{\"pubkey\":" + bytes_text(32, 7) + ",\"signature\":null}");

  struct Case {
    std::string input;
    std::string expected;
  };
  // A short array and a long array get different messages, 256 is rejected as outside the u8
  // range, and a base58 string is rejected because only the array form is read.
  const Case cases[] = {
      {bytes_text(31, 1), "invalid length 31, expected an array of length 32"},
      {bytes_text(33, 1), "invalid length 33, expected fewer elements in array"},
      {bytes_text(32, 256), "invalid value: integer `256`, expected u8"},
      {"\"11111111111111111111111111111111\"",
       "invalid type: string \"11111111111111111111111111111111\", expected an array of length 32"},
  };
  for (const auto& c : cases) {
    const auto result = json::from_json<Stored>(json::parse("{\"pubkey\": " + c.input + "}").value());
    ASSERT_FALSE(result) << c.input;
    EXPECT_EQ(result.error().message, c.expected) << c.input;
  }
  // An array is read by position in json_fields order: the first element is the pubkey and the
  // second the signature.
  const auto signature = json::from_json<Stored>(
      json::parse("[" + bytes_text(32, 0) + ", " + bytes_text(64, 9) + "]").value());
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->signature->bytes()[63], 9);
}

}  // namespace
