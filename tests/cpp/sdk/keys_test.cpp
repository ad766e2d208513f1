/*
 * Checks the base58 text forms of Pubkey, Hash and Signature against vectors from an independent
 * encoder. It then checks which error each type reports for texts of various lengths and
 * characters, and that the errors take precedence in a fixed order. It also checks that formatting
 * ignores width, that ordering compares unsigned bytes, and that the JSON form is an integer
 * array.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sdk/hash.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"
#include "tests/cpp/support/hex.hpp"

namespace {

using namespace tavro::sdk;
using tavro::test::from_hex;

// Vectors written by the `base58` Python package (data/make_base58_vectors.py).
TEST(Keys, Base58AgreesWithIndependentEncoder) {
  // TAVRO_TEST_DATA_DIR must expand to a string literal so that it joins the file name at compile
  // time.
  std::ifstream file(TAVRO_TEST_DATA_DIR "/base58_vectors.txt");
  ASSERT_TRUE(file) << "missing base58_vectors.txt";
  int checked = 0;
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string hex, text;
    // Each line holds the hex bytes and their base58 text, separated by whitespace.
    fields >> hex >> text;
    const auto bytes = from_hex(hex);
    // 32-byte entries are checked as both Pubkey and Hash; entries of any other length are treated
    // as signatures.
    if (bytes.size() == 32) {
      const Pubkey key(*Pubkey::from_slice(bytes));
      EXPECT_EQ(key.to_string(), text);
      EXPECT_EQ(Pubkey::from_str(text).value(), key);
      // Hash and Pubkey must share one base58 form for the same 32 bytes.
      EXPECT_EQ(Hash::from_str(text).value().bytes(), key.bytes());
    } else {
      Signature::Bytes raw;
      std::copy(bytes.begin(), bytes.end(), raw.begin());
      EXPECT_EQ(Signature(raw).to_string(), text);
      EXPECT_EQ(Signature::from_str(text).value().bytes(), raw);
    }
    ++checked;
  }
  // A fixed count makes a missing or truncated vector file fail rather than pass with fewer
  // checks.
  EXPECT_EQ(checked, 36);
}

// One text and the outcome expected from each of the three parsers.
struct ParseCase {
  std::string text;
  // "" when the text parses; otherwise the expected error text.
  const char* pubkey;
  const char* hash;
  const char* signature;
};

// Each type words a wrong decoded size differently from a text it cannot decode.
constexpr const char* kPkSize = "String is the wrong size";
constexpr const char* kPkInvalid = "Invalid Base58 string";
constexpr const char* kHashSize = "string decoded to wrong size for hash";
constexpr const char* kHashInvalid = "failed to decoded string to hash";
constexpr const char* kSigSize = "string decoded to wrong size for signature";
constexpr const char* kSigInvalid = "failed to decode string to signature";

template <class T>
std::string parse_outcome(const std::string& text) {
  // An empty string means success, so the expected-outcome table can use "" for texts that parse.
  auto parsed = T::from_str(text);
  return parsed ? std::string() : std::string(to_string(parsed.error()));
}

TEST(Keys, ParseErrorsAndTheirOrder) {
  const std::string valid45 = "2" + std::string(44, '1');  // valid characters, too long
  // The table fixes the precedence. A text longer than the type allows is a size error before
  // decoding: 45 characters for a key or hash, 89 for a signature. Otherwise a character outside
  // the alphabet, or a value that decodes to more bytes than the type holds, is invalid. A value
  // that decodes to fewer bytes is a size error.
  const ParseCase cases[] = {
      {"", kPkSize, kHashSize, kSigSize},
      {std::string(31, '1'), kPkSize, kHashSize, kSigSize},
      {std::string(32, '1'), "", "", kSigSize},
      {std::string(33, '1'), kPkInvalid, kHashInvalid, kSigSize},
      {std::string(44, 'z'), kPkInvalid, kHashInvalid, kSigSize},  // needs 33 bytes
      {valid45, kPkSize, kHashSize, kSigSize},
      {"0", kPkInvalid, kHashInvalid, kSigInvalid},
      {"O", kPkInvalid, kHashInvalid, kSigInvalid},
      {"I", kPkInvalid, kHashInvalid, kSigInvalid},
      {"l", kPkInvalid, kHashInvalid, kSigInvalid},
      {"\xc3\xa9", kPkInvalid, kHashInvalid, kSigInvalid},
      {std::string(64, '1'), kPkSize, kHashSize, ""},
      {std::string(65, '1'), kPkSize, kHashSize, kSigInvalid},
      {std::string(89, '2'), kPkSize, kHashSize, kSigSize},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_outcome<Pubkey>(c.text), c.pubkey);
    EXPECT_EQ(parse_outcome<Hash>(c.text), c.hash);
    EXPECT_EQ(parse_outcome<Signature>(c.text), c.signature);
  }
}

// A width and alignment spec such as {:>60} does not pad the printed key.
TEST(Keys, ZeroKeyPrintsAsOnesAndIgnoresWidth) {
  const Pubkey zero;
  EXPECT_EQ(zero.to_string(), std::string(32, '1'));
  EXPECT_EQ(fmt::format("{:>60}", zero), std::string(32, '1'));
  EXPECT_EQ(Signature().to_string(), std::string(64, '1'));
}

// Bytes compare as unsigned, so 0x80 sorts after 0x01; when all earlier bytes are equal, the last
// byte decides.
TEST(Keys, OrderIsUnsignedLexicographic) {
  Pubkey::Bytes a{}, b{};
  a[0] = 0x01;
  b[0] = 0x80;
  EXPECT_LT(Pubkey(a), Pubkey(b));
  a = {};
  b = {};
  a[31] = 1;
  b[31] = 2;
  EXPECT_LT(Pubkey(a), Pubkey(b));
}

TEST(Keys, JsonFormsAreIntegerArrays) {
  Pubkey::Bytes bytes{};
  bytes[0] = 255;
  bytes[31] = 7;
  // to_json gives one integer element per byte, in byte order.
  const auto json = Pubkey(bytes).to_json();
  ASSERT_EQ(json.size(), 32u);
  EXPECT_EQ(json.front(), 255);
  EXPECT_EQ(json.back(), 7);
  EXPECT_EQ(Signature().to_json().dump(), "[" + [] {
    std::string zeros;
    for (int i = 0; i < 64; ++i) zeros += i ? ",0" : "0";
    return zeros;
  }() + "]");
}

}  // namespace
