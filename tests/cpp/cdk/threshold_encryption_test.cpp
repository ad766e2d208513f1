#include "cdk/threshold_encryption.hpp"

#include <gtest/gtest.h>

#include <sodium.h>

#include "cdk/threshold_encryption_detail.hpp"
#include "core/little_endian.hpp"
#include "test_vectors.hpp"

namespace {

using namespace tavro::cdk;
using tavro::sdk::Pubkey;
using tavro::test::from_hex;
using tavro::test::load_vectors;
using tavro::test::to_hex;

Pubkey creator() {
  Pubkey::Bytes bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  return Pubkey(bytes);
}

// k*B for a fixed k: a valid threshold key.
std::array<std::uint8_t, 32> threshold_key() {
  std::uint8_t k[32] = {42};
  std::array<std::uint8_t, 32> key;
  EXPECT_EQ(crypto_scalarmult_ristretto255_base(key.data(), k), 0);
  return key;
}

void expect_invalid_input(const Result<std::vector<std::uint8_t>>& result, std::string_view text) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(result.error().payload_text(), text);
}

TEST(ThresholdEncryption, MatchesAnIndependentComputationForAKnownScalar) {
  for (const auto& v : load_vectors("threshold.json")) {
    detail::ThresholdEphemeral ephemeral;
    const auto scalar = from_hex(v["scalar"].get<std::string>());
    std::copy(scalar.begin(), scalar.end(), ephemeral.scalar.data());
    const auto nonce = from_hex(v["nonce"].get<std::string>());
    std::copy(nonce.begin(), nonce.end(), ephemeral.nonce.begin());
    const auto key = from_hex(v["threshold_key"].get<std::string>());
    const auto creator_key = Pubkey::from_slice(from_hex(v["creator"].get<std::string>())).value();

    const auto payload = detail::encrypt_secret_with(
        from_hex(v["secret"].get<std::string>()), creator_key,
        std::stoull(v["epoch"].get<std::string>()), std::span<const std::uint8_t, 32>(key.data(), 32),
        ephemeral);
    ASSERT_TRUE(payload.has_value()) << payload.error().to_string();
    EXPECT_EQ(to_hex(*payload), v["payload"].get<std::string>());
  }
}

TEST(ThresholdEncryption, PayloadLayout) {
  const std::vector<std::uint8_t> secret = {'t', 'o', 'k', 'e', 'n'};
  const auto payload =
      encrypt_secret_bytes_with_epoch(secret, creator(), 0x0102030405060708, threshold_key()).value();
  ASSERT_EQ(payload.size(), secret.size() + 125);
  EXPECT_EQ(payload[0], 0x02);
  EXPECT_EQ(tavro::core::read_u64_le(&payload[1]), 0x0102030405060708u);
  EXPECT_EQ(crypto_core_ristretto255_is_valid_point(&payload[9]), 1);
  EXPECT_EQ(tavro::core::read_u32_le(&payload[41]), secret.size() + 16);
  EXPECT_EQ(tavro::core::read_u32_le(&payload[73 + secret.size()]), 48u);
  const std::string acl(payload.end() - 48, payload.end() - 32);
  EXPECT_EQ(acl, "TAVRO_DKG_ACL_V1");
  EXPECT_TRUE(std::equal(payload.end() - 32, payload.end(), creator().bytes().begin()));
}

TEST(ThresholdEncryption, EveryEncryptionIsFresh) {
  const std::vector<std::uint8_t> secret(32, 7);
  const auto a = encrypt_secret_bytes_with_epoch(secret, creator(), 9, threshold_key()).value();
  const auto b = encrypt_secret_bytes_with_epoch(secret, creator(), 9, threshold_key()).value();
  const auto field = [](const std::vector<std::uint8_t>& p, std::size_t offset, std::size_t size) {
    return std::vector<std::uint8_t>(p.begin() + offset, p.begin() + offset + size);
  };
  EXPECT_EQ(field(a, 0, 9), field(b, 0, 9));
  EXPECT_NE(field(a, 9, 32), field(b, 9, 32));     // R
  EXPECT_NE(field(a, 45, 48), field(b, 45, 48));   // ciphertext and tag
  EXPECT_NE(field(a, 93, 12), field(b, 93, 12));   // nonce
  EXPECT_EQ(field(a, 105, 52), field(b, 105, 52)); // access list
}

TEST(ThresholdEncryption, SecretLengthBounds) {
  const auto encrypt_bytes_of = [](std::size_t size) {
    return encrypt_secret_bytes_with_epoch(std::vector<std::uint8_t>(size, 1), creator(), 1,
                                           threshold_key());
  };
  EXPECT_EQ(encrypt_bytes_of(1)->size(), 126u);
  EXPECT_EQ(encrypt_bytes_of(65536)->size(), 65661u);
  expect_invalid_input(encrypt_bytes_of(65537),
                       "Secret exceeds maximum length of 65536 bytes (got 65537 bytes)");
  expect_invalid_input(encrypt_bytes_of(0), "Secret cannot be empty");
}

TEST(ThresholdEncryption, RefusesKeysThatAreNotUsablePoints) {
  const auto encrypt_to = [](std::span<const std::uint8_t, 32> key, std::size_t size = 4) {
    return encrypt_secret_bytes_with_epoch(std::vector<std::uint8_t>(size, 1), creator(), 1, key);
  };
  std::array<std::uint8_t, 32> key;
  key.fill(0xFF);  // not canonical
  expect_invalid_input(encrypt_to(key), "Invalid threshold public key");
  key = threshold_key();
  key[0] ^= 1;  // a negative field element: never a valid encoding
  expect_invalid_input(encrypt_to(key), "Invalid threshold public key");
  key.fill(0);  // the identity: the secret would be readable by anyone
  expect_invalid_input(encrypt_to(key), "Invalid threshold public key");
  // The length is checked before the point.
  expect_invalid_input(encrypt_to(key, 0), "Secret cannot be empty");
}

TEST(SecretSharingPubkey, ParsesHexOfExactly32Bytes) {
  const auto key = threshold_key();
  std::string lower = to_hex(key);
  std::string upper = lower;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return static_cast<char>(std::toupper(c)); });
  EXPECT_EQ((SecretSharingPubkey{lower, 1}.parsed_pubkey().value()), key);
  EXPECT_EQ((SecretSharingPubkey{upper, 1}.parsed_pubkey().value()), key);

  const std::string prefix = "Threshold public key is not valid hex: ";
  const std::pair<std::string, std::string> cases[] = {
      {"abc", prefix + "Odd number of digits"},
      {"0x" + lower.substr(2), prefix + "Invalid character 'x' at position 1"},
      {lower.substr(0, 10) + "g" + lower.substr(11), prefix + "Invalid character 'g' at position 10"},
      {"zz", prefix + "Invalid character 'z' at position 0"},
      {"0 ", prefix + "Invalid character ' ' at position 1"},
      {"0\n", prefix + "Invalid character '\\n' at position 1"},
      {"0'", prefix + "Invalid character '\\'' at position 1"},
      {"\xc3\xa9", prefix + "Invalid character '\xc3\xa9' at position 0"},
      {"00\x7f" "0", prefix + "Invalid character '\\u{7f}' at position 2"},
      {std::string(), "Threshold public key must be 32 bytes, got 0"},
      {lower.substr(0, 62), "Threshold public key must be 32 bytes, got 31"},
      {lower + "00", "Threshold public key must be 32 bytes, got 33"},
  };
  for (const auto& [text, message] : cases) {
    const auto parsed = SecretSharingPubkey{text, 1}.parsed_pubkey();
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(parsed.error().payload_text(), message);
  }
}

TEST(ThresholdEncryption, EncryptSecretChecksTheKeyTextFirst) {
  const std::string key_text = to_hex(threshold_key());
  const std::vector<std::uint8_t> secret = {1, 2, 3};
  const auto payload = encrypt_secret(secret, creator(), SecretSharingPubkey{key_text, 77}).value();
  EXPECT_EQ(tavro::core::read_u64_le(&payload[1]), 77u);
  expect_invalid_input(encrypt_secret({}, creator(), SecretSharingPubkey{"abc", 1}),
                       "Threshold public key is not valid hex: Odd number of digits");
  expect_invalid_input(encrypt_secret({}, creator(), SecretSharingPubkey{key_text, 1}),
                       "Secret cannot be empty");
}

}  // namespace
