/*
 * Exercises Keyring, which stores DerivedKeypair entries by u32 index with one of them active,
 * plus an optional mnemonic. Signing, verification, replacement, cloning and error reporting are
 * checked against keypairs built from fixed seeds. Signature strictness is shown by building two
 * signatures that OpenSSL's Ed25519 verifier accepts but Keyring::verify_signature must refuse.
 */
#include "cdk/keyring/keyring.hpp"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sodium.h>

#include "test_vectors.hpp"

namespace {

using namespace tavro::cdk;
using tavro::sdk::Keypair;
using tavro::sdk::Signature;
using tavro::test::bytes_of;

constexpr std::string_view kMessage = "transfer 5 TVR";

// Every seed byte equals fill, so distinct fills give distinct, repeatable keypairs.
Keypair keypair_of(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return Keypair::from_seed(seed);
}

// OpenSSL's RFC 8032 verification, which does not refuse small-order points.
bool lenient_verify(std::span<const std::uint8_t, 32> pubkey, std::span<const std::uint8_t> message,
                    const Signature::Bytes& signature) {
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, pubkey.data(), pubkey.size());
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // OpenSSL verifies Ed25519 in one shot with no digest. A failed key or context allocation leaves
  // ok false, and both frees below run on every path.
  const bool ok = key && ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

Keyring make_keyring() {
  // Starts with the pair from fill 1 at index 0, a two-word mnemonic and the account-0 path.
  return Keyring("alice", keypair_of(1), tavro::core::SecretBytes::from_text("zoo zoo"), "m/44'/756'/0'/0'");
}

TEST(Keyring, NewHoldsPairZeroActive) {
  const Keyring keyring = make_keyring();
  EXPECT_EQ(keyring.name(), "alice");
  EXPECT_EQ(keyring.mnemonic(), "zoo zoo");
  EXPECT_EQ(keyring.list_keypairs(), std::vector<std::uint32_t>{0});
  EXPECT_EQ(keyring.active_index(), 0u);
  EXPECT_EQ(keyring.pubkey(), keypair_of(1).pubkey());
  EXPECT_EQ(keyring.pubkey_string(), keypair_of(1).pubkey().to_string());
  EXPECT_EQ(keyring.get_keypairs(), std::vector<std::string>{keypair_of(1).pubkey().to_string()});
  const DerivedKeypair* first = keyring.get_keypair(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->index(), 0u);
  EXPECT_EQ(first->derivation_path(), "m/44'/756'/0'/0'");
  EXPECT_EQ(keyring.get_keypair(1), nullptr);
  // A keyring built without a mnemonic or a path reports no mnemonic.
  EXPECT_FALSE(Keyring("bob", keypair_of(2), std::nullopt, std::nullopt).mnemonic().has_value());
}

TEST(Keyring, KeypairBytesRebuildThePublicKey) {
  const Keyring keyring = make_keyring();
  // keypair_bytes must work as a seed from which the same public key is rebuilt.
  EXPECT_EQ(Keypair::from_seed(keyring.keypair_bytes().span()).pubkey(), keyring.pubkey());
}

TEST(Keyring, AddKeypairReplacesAPairUnderTheSameIndex) {
  Keyring keyring = make_keyring();
  keyring.add_keypair(DerivedKeypair(keypair_of(2), 3, std::nullopt));
  EXPECT_EQ(keyring.list_keypairs(), (std::vector<std::uint32_t>{0, 3}));
  // Adding under an existing index overwrites that entry, its path included, rather than keeping
  // two entries.
  keyring.add_keypair(DerivedKeypair(keypair_of(9), 0, "m/44'/756'/9'/0'"));
  EXPECT_EQ(keyring.list_keypairs().size(), 2u);
  EXPECT_EQ(keyring.active_index(), 0u);
  EXPECT_EQ(keyring.pubkey(), keypair_of(9).pubkey());  // the active pair is the new one
  EXPECT_EQ(keyring.get_keypair(0)->derivation_path(), "m/44'/756'/9'/0'");
}

TEST(Keyring, SetActiveKeypairNeedsAStoredIndex) {
  Keyring keyring = make_keyring();
  const auto before = keyring.pubkey();
  // A missing index is an error and leaves both the active index and the public key unchanged.
  const auto error = keyring.set_active_keypair(5).error();
  EXPECT_EQ(error.kind(), ErrorKind::Keyring);
  EXPECT_EQ(error.to_string(), "Keyring error: Keypair not found");
  EXPECT_EQ(keyring.pubkey(), before);
  EXPECT_EQ(keyring.active_index(), 0u);

  keyring.add_keypair(DerivedKeypair(keypair_of(5), 5, std::nullopt));
  ASSERT_TRUE(keyring.set_active_keypair(5).has_value());
  EXPECT_EQ(keyring.active_index(), 5u);
  // Once index 5 is active, sign uses its pair.
  EXPECT_EQ(keyring.sign(bytes_of(kMessage)), keypair_of(5).sign_message(bytes_of(kMessage)));
}

TEST(Keyring, SignWithKeypairChoosesByIndex) {
  Keyring keyring = make_keyring();
  keyring.add_keypair(DerivedKeypair(keypair_of(2), 2, std::nullopt));
  // Signing by index uses the named pair. An absent index gives a Keyring error whose text carries
  // that index.
  EXPECT_EQ(keyring.sign_with_keypair(bytes_of(kMessage), 2).value(), keypair_of(2).sign_message(bytes_of(kMessage)));
  const auto error = keyring.sign_with_keypair(bytes_of(kMessage), 7).error();
  EXPECT_EQ(error.kind(), ErrorKind::Keyring);
  EXPECT_EQ(error.payload_text(), "Keypair index 7 not found");
}

TEST(Keyring, VerifySignatureIsStrict) {
  const Keyring keyring = make_keyring();
  const Signature signature = keyring.sign(bytes_of(kMessage));
  EXPECT_TRUE(keyring.verify_signature(bytes_of(kMessage), signature));
  // A changed message, another key's signature and a default-constructed signature must all fail.
  EXPECT_FALSE(keyring.verify_signature(bytes_of("transfer 6 TVR"), signature));
  EXPECT_FALSE(keyring.verify_signature(bytes_of(kMessage), keypair_of(2).sign_message(bytes_of(kMessage))));
  EXPECT_FALSE(keyring.verify_signature(bytes_of(kMessage), Signature()));

  // S + L is the same signature to a lenient verifier, but not canonical.
  static constexpr std::uint8_t kGroupOrder[32] = {
      0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
  auto bytes = signature.bytes();
  // sodium_add adds little-endian numbers, so this adds the constant into the S half (bytes 32 to
  // 63) and leaves R alone.
  sodium_add(bytes.data() + 32, kGroupOrder, 32);
  EXPECT_FALSE(keyring.verify_signature(bytes_of(kMessage), Signature(bytes)));

  // R = the identity (small order) with S = k*a satisfies the group equation
  // [S]B = R + [k]A, so a lenient verifier accepts it; the strict one must not.
  Signature::Bytes forged{};
  forged[0] = 1;  // the identity point
  const auto& pubkey = keyring.pubkey().bytes();
  std::uint8_t expanded[64];
  // Expands the seed the Ed25519 way: SHA-512, then clamping the low 32 bytes into the secret
  // scalar a.
  crypto_hash_sha512(expanded, keypair_of(1).secret().data(), 32);
  expanded[0] &= 248;
  expanded[31] &= 127;
  expanded[31] |= 64;
  std::uint8_t wide_a[64] = {}, a[32], k[32], h[64];
  // scalar_reduce takes 64 bytes, so the 32-byte scalar is zero-padded before it is reduced mod L.
  std::copy_n(expanded, 32, wide_a);
  crypto_core_ed25519_scalar_reduce(a, wide_a);
  crypto_hash_sha512_state state;
  // k = SHA-512(R || A || M) reduced mod L, which is the challenge a verifier computes for this R.
  crypto_hash_sha512_init(&state);
  crypto_hash_sha512_update(&state, forged.data(), 32);
  crypto_hash_sha512_update(&state, pubkey.data(), 32);
  crypto_hash_sha512_update(&state, bytes_of(kMessage).data(), kMessage.size());
  crypto_hash_sha512_final(&state, h);
  crypto_core_ed25519_scalar_reduce(k, h);
  // S = k*a gives [S]B = [k]A, so with R the identity the verification equation holds without any
  // signer nonce.
  crypto_core_ed25519_scalar_mul(forged.data() + 32, k, a);
  // Confirms that a lenient verifier accepts the forgery, so the rejection below tests strictness
  // and not a broken forgery.
  EXPECT_TRUE(lenient_verify(pubkey, bytes_of(kMessage), forged));
  EXPECT_FALSE(keyring.verify_signature(bytes_of(kMessage), Signature(forged)));
}

TEST(Keyring, CloneIsDeep) {
  Keyring original = make_keyring();
  const Keyring copy = original.clone();
  // Replacing index 0 in the original after cloning must not reach the copy's pair, mnemonic or
  // path.
  original.add_keypair(DerivedKeypair(keypair_of(7), 0, std::nullopt));
  EXPECT_EQ(copy.pubkey(), keypair_of(1).pubkey());
  EXPECT_EQ(copy.mnemonic(), "zoo zoo");
  EXPECT_EQ(copy.get_keypair(0)->derivation_path(), "m/44'/756'/0'/0'");
  EXPECT_TRUE(copy.keypair_bytes() == keypair_of(1).secret());
}

TEST(DerivedKeypair, InfoSummarisesThePair) {
  const DerivedKeypair pair(keypair_of(4), 12, std::nullopt);
  // to_info copies the index, the public key, its string form and the path.
  const DerivedKeypairInfo info = pair.to_info();
  EXPECT_EQ(info.index, 12u);
  EXPECT_EQ(info.pubkey, keypair_of(4).pubkey());
  EXPECT_EQ(info.pubkey_string, pair.pubkey_string());
  EXPECT_EQ(info.pubkey_string, keypair_of(4).pubkey().to_string());
  EXPECT_FALSE(info.derivation_path.has_value());
  EXPECT_EQ(pair.sign(bytes_of(kMessage)), keypair_of(4).sign_message(bytes_of(kMessage)));

  // Clones a temporary and compares the whole info, path included.
  const DerivedKeypair copy = DerivedKeypair(keypair_of(4), 1, "m/44'/756'/1'/0'").clone();
  EXPECT_EQ(copy.to_info(), (DerivedKeypairInfo{1, keypair_of(4).pubkey(), keypair_of(4).pubkey().to_string(),
                                                "m/44'/756'/1'/0'"}));
}

}  // namespace
