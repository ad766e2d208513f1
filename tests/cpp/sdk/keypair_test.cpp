/*
 * Checks Ed25519 keypairs: loading the 64-byte secret-then-public form against published vectors,
 * the order in which from_bytes reports problems, byte round trips, and signing. Signers wraps an
 * array of keypair pointers and signs with each in array order. SignerError's debug text is
 * checked for plain kinds, kinds that carry text, and presigner errors.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "sdk/keypair.hpp"
#include "sdk/signer.hpp"
#include "tests/cpp/support/hex.hpp"

namespace {

using namespace tavro::sdk;
using tavro::test::from_hex;
using tavro::test::to_hex;

// All four fields are hex text: a 32-byte secret, a 32-byte public key, a message of any length
// including empty, and a 64-byte signature.
struct Rfc8032Case {
  const char* secret;
  const char* public_key;
  const char* message;
  const char* signature;
};

// RFC 8032, section 7.1, TEST 1 to TEST 3.
constexpr Rfc8032Case kRfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(Keypair, Rfc8032Vectors) {
  for (const auto& c : kRfc8032) {
    // from_bytes takes the secret half followed by the public half.
    const auto bytes = from_hex(std::string(c.secret) + c.public_key);
    const auto keypair = Keypair::from_bytes(bytes);
    ASSERT_TRUE(keypair) << keypair.error().to_string();
    EXPECT_EQ(to_hex(keypair->pubkey().bytes()), c.public_key);
    // Ed25519 signing is deterministic, so the signature can be compared byte for byte.
    EXPECT_EQ(to_hex(keypair->sign_message(from_hex(c.message)).bytes()), c.signature);
  }
}

TEST(Keypair, FromBytesCausesInOrder) {
  const auto good = from_hex(std::string(kRfc8032[0].secret) + kRfc8032[0].public_key);
  // Keeps the valid secret half of the first vector and appends the given public half, so only the
  // public half varies.
  auto with_public_half = [&](std::vector<std::uint8_t> half) {
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + 32);
    bytes.insert(bytes.end(), half.begin(), half.end());
    return bytes;
  };
  std::vector<std::uint8_t> identity(32), off_curve(32);
  identity[0] = 0x01;   // y = 1: the neutral point, decompresses
  off_curve[0] = 0x02;  // y = 2: not on the curve
  // The length is checked first, so 63 and 65 bytes give the same slice error. Next comes
  // decompression of the public half, and only then its comparison with the key derived from the
  // secret: a valid point that differs, whether the neutral point or another vector's key, is
  // reported as a mismatch.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"63 bytes", {good.begin(), good.end() - 1}, "signature error: could not convert slice to array"},
      {"65 bytes", [&] { auto b = good; b.push_back(0); return b; }(),
       "signature error: could not convert slice to array"},
      {"off curve", with_public_half(off_curve), "signature error: Cannot decompress Edwards point"},
      {"other point", with_public_half(identity), "signature error: Mismatched Keypair detected"},
      {"other key", with_public_half(from_hex(kRfc8032[1].public_key)),
       "signature error: Mismatched Keypair detected"},
  };
  for (const auto& c : cases) {
    const auto keypair = Keypair::from_bytes(c.bytes);
    ASSERT_FALSE(keypair) << c.name;
    EXPECT_EQ(keypair.error().to_string(), c.error) << c.name;
  }
}

TEST(Keypair, RoundTripThroughBytesSignsIdentically) {
  // generate makes a random keypair; the last check expects a second call to give a different key.
  const auto original = Keypair::generate();
  const auto bytes = original.to_bytes();
  const auto loaded = Keypair::from_bytes(bytes.span());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->pubkey(), original.pubkey());
  const std::vector<std::uint8_t> message = {1, 2, 3};
  // Equal signatures for the same message show that the loaded secret matches the original.
  EXPECT_EQ(loaded->sign_message(message), original.sign_message(message));
  EXPECT_NE(Keypair::generate().pubkey(), original.pubkey());
}

// Naming one keypair twice gives two signatures, and since signing is deterministic they are
// equal, so duplicates are neither removed nor refused.
TEST(Signers, SignInArrayOrder) {
  const auto a = Keypair::generate();
  const auto b = Keypair::generate();
  const std::vector<std::uint8_t> message = {9, 9};
  const std::array<const Keypair*, 2> same = {&a, &a};
  const auto twice = Signers(same).try_sign_message(message).value();
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(twice[0], twice[1]);

  const std::array<const Keypair*, 2> pair = {&b, &a};
  const Signers signers(pair);
  // pubkeys follows array order, b before a, with no sorting.
  EXPECT_EQ(signers.pubkeys(), (std::vector<Pubkey>{b.pubkey(), a.pubkey()}));
  const auto signatures = signers.try_sign_message(message).value();
  EXPECT_EQ(signatures[0], b.sign_message(message));
  EXPECT_EQ(signatures[1], a.sign_message(message));
}

TEST(SignerError, DebugForms) {
  EXPECT_EQ(SignerError::of(SignerError::Kind::NotEnoughSigners).debug(), "NotEnoughSigners");
  // A kind that carries text shows it quoted, with inner quotes escaped by a backslash.
  EXPECT_EQ(SignerError::with_text(SignerError::Kind::Custom, "a \"b\"").debug(), "Custom(\"a \\\"b\\\"\")");
  // Control characters are escaped as in every other debug form of a text.
  EXPECT_EQ(SignerError::with_text(SignerError::Kind::Protocol, "a\nb\x01").debug(),
            R"(Protocol("a\nb\u{1}"))");
  EXPECT_EQ(SignerError::presigner(PresignerError::VerificationFailure).debug(),
            "PresignerError(VerificationFailure)");
}

}  // namespace
