/*
 * Checks password sealing of keypairs and raw bytes. Blobs sealed by an outside implementation
 * must open here, and round trips need the exact password. Each sealing draws new values for its
 * leading fields, any tampering reads as a wrong password, and length checks sit on both sides of
 * authentication. Per the sizes asserted below, a sealed blob is 16 + 12 + plaintext length + 16
 * bytes long.
 */
#include "cdk/keyring/sealing.hpp"

#include <gtest/gtest.h>

#include "test_vectors.hpp"

namespace {

using namespace tavro::cdk;
using tavro::sdk::Keypair;
using tavro::test::from_hex;
using tavro::test::load_vectors;
using tavro::test::to_hex;

// Deterministic seed with byte i set to i*7+3, so byte 0 is 3 and byte 31 is 220, every value
// fitting in a byte.
Keypair sample_keypair() {
  std::array<std::uint8_t, 32> seed;
  for (std::size_t i = 0; i < seed.size(); ++i) {
    seed[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  return Keypair::from_seed(seed);
}

// Compares kind and payload text separately, so a wrong kind and a wrong message show up as two
// distinct failures.
void expect_error(const TavroError& error, ErrorKind kind, std::string_view text) {
  EXPECT_EQ(error.kind(), kind);
  EXPECT_EQ(error.payload_text(), text);
}

TEST(KeyringSealing, OpensBlobsSealedByAnIndependentImplementation) {
  for (const auto& v : load_vectors("sealed.json")) {
    const auto blob = from_hex(v["blob"].get<std::string>());
    const auto password = v["password"].get<std::string>();
    const auto plaintext = v["plaintext"].get<std::string>();
    const auto opens_as = v["opens_as"].get<std::string>();
    // opens_as names the expected result; any value other than keypair or bytes is the payload
    // text decrypt_keypair must fail with.
    if (opens_as == "keypair") {
      const auto keypair = decrypt_keypair(blob, password);
      ASSERT_TRUE(keypair.has_value()) << keypair.error().to_string();
      // 64 hex digits are the first 32 bytes of the plaintext, since the key is taken from the
      // head of a possibly longer plaintext.
      EXPECT_EQ(to_hex(keypair->secret().span()), plaintext.substr(0, 64));
      // The stored public key must agree with one rebuilt from the recovered secret.
      EXPECT_EQ(keypair->pubkey(), Keypair::from_seed(keypair->secret().span()).pubkey());
    } else if (opens_as == "bytes") {
      EXPECT_EQ(to_hex(decrypt_bytes(blob, password).value().span()), plaintext);
    } else {
      // A genuine tag over a plaintext too short for a key.
      EXPECT_EQ(to_hex(decrypt_bytes(blob, password).value().span()), plaintext);
      expect_error(decrypt_keypair(blob, password).error(), ErrorKind::Encryption, opens_as);
    }
  }
}

TEST(KeyringSealing, RoundTripsWithTheSamePasswordOnly) {
  const Keypair keypair = sample_keypair();
  // The empty password, plain ASCII and multi-byte UTF-8 with a trailing space must all seal and
  // open alike.
  for (const std::string_view password : {"", "secret", "p\xc3\xa4ss w\xc3\xb6rd "}) {
    const auto blob = encrypt_keypair(keypair, password).value();
    ASSERT_EQ(blob.size(), kEncryptedKeypairSize);
    const auto opened = decrypt_keypair(blob, password).value();
    EXPECT_TRUE(opened.secret() == keypair.secret());
    EXPECT_EQ(opened.pubkey(), keypair.pubkey());
    // Appending one character is enough to fail, and the failure is Password, not Encryption.
    expect_error(decrypt_keypair(blob, std::string(password) + "x").error(), ErrorKind::Password,
                 "Invalid password");
  }
  // Passwords are taken as given: no trimming, no normalisation.
  const auto blob = encrypt_keypair(keypair, "pass").value();
  for (const std::string_view other : {"pass ", " pass", "Pass"}) {
    expect_error(decrypt_keypair(blob, other).error(), ErrorKind::Password, "Invalid password");
  }
}

TEST(KeyringSealing, EverySealingIsFresh) {
  const Keypair keypair = sample_keypair();
  const auto a = encrypt_keypair(keypair, "pw").value();
  const auto b = encrypt_keypair(keypair, "pw").value();
  // Two sealings of the same key under the same password must differ in the 16-byte field, the
  // 12-byte field and the first 32 bytes after them, so each sealing draws fresh values for these.
  EXPECT_NE(std::vector(a.begin(), a.begin() + 16), std::vector(b.begin(), b.begin() + 16));
  EXPECT_NE(std::vector(a.begin() + 16, a.begin() + 28), std::vector(b.begin() + 16, b.begin() + 28));
  EXPECT_NE(std::vector(a.begin() + 28, a.begin() + 60), std::vector(b.begin() + 28, b.begin() + 60));
}

TEST(KeyringSealing, AnyFlippedBitFailsAsInvalidPassword) {
  const auto blob = encrypt_keypair(sample_keypair(), "pw").value();
  // Steps five bits at a time across the whole blob; for example, bit 13 lands in byte 1 with mask
  // 0x20.
  for (std::size_t bit = 0; bit < blob.size() * 8; bit += 5) {
    auto damaged = blob;
    damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    // Damage in any field surfaces as the same password error, so a caller cannot tell corruption
    // from a wrong password.
    expect_error(decrypt_keypair(damaged, "pw").error(), ErrorKind::Password, "Invalid password");
  }
}

TEST(KeyringSealing, LengthChecksComeBeforeAndAfterAuthentication) {
  // Under 44 bytes nothing is derived or opened.
  for (const std::size_t size : {0, 1, 43}) {
    expect_error(decrypt_keypair(std::vector<std::uint8_t>(size), "pw").error(), ErrorKind::Encryption,
                 "Invalid encrypted data");
  }
  // 44 bytes: an empty ciphertext. A forged tag fails authentication; a
  // genuine one opens to an empty plaintext, which is too short for a key.
  expect_error(decrypt_keypair(std::vector<std::uint8_t>(44), "pw").error(), ErrorKind::Password, "Invalid password");
  const auto empty_sealed = encrypt_bytes({}, "pw").value();
  ASSERT_EQ(empty_sealed.size(), 44u);
  // With the right password the tag checks, and only then does the empty plaintext fail as
  // Encryption.
  expect_error(decrypt_keypair(empty_sealed, "pw").error(), ErrorKind::Encryption, "Invalid encrypted data");
  // The same blob under another password fails at authentication first.
  expect_error(decrypt_keypair(empty_sealed, "other").error(), ErrorKind::Password, "Invalid password");
}

TEST(KeyringSealing, LongerPlaintextGivesTheKeyOfItsFirst32Bytes) {
  std::vector<std::uint8_t> plaintext(48);
  for (std::size_t i = 0; i < plaintext.size(); ++i) {
    // Bytes run from 200 down to 153, all distinct, so a slice taken from the wrong place would
    // show.
    plaintext[i] = static_cast<std::uint8_t>(200 - i);
  }
  const auto sealed = encrypt_bytes(plaintext, "pw").value();
  // 16 + 12 + 48 + 16 = 92: sealing adds a fixed 44 bytes whatever the plaintext length.
  EXPECT_EQ(sealed.size(), 16 + 12 + 48 + 16u);
  const auto keypair = decrypt_keypair(sealed, "pw").value();
  EXPECT_EQ(to_hex(keypair.secret().span()), to_hex(std::span(plaintext).first(32)));
}

}  // namespace
