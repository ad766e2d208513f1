/*
 * Seals secret bytes under a password with AES-256-GCM and opens them again, using a key stretched
 * by PBKDF2 from the password and a random salt. encrypt_bytes draws a salt and nonce, derives the
 * key, and writes salt, nonce, ciphertext and tag into one buffer. decrypt_bytes splits that
 * buffer at the same offsets and derives the same key from the stored salt. The keypair functions
 * wrap both around a key pair's 32-byte seed.
 */
#include "cdk/keyring/sealing.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "cdk/kdf.hpp"
#include "cdk/os_random.hpp"

namespace tavro::cdk {
namespace {

// Lets unique_ptr free the OpenSSL cipher context on every return path, including each failure
// branch.
struct CipherCtxFree {
  // Freeing the context also wipes its key schedule.
  void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

std::span<const std::uint8_t> text_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// AES-256-GCM over a plaintext that fits OpenSSL's int lengths, in chunks.
bool aes_gcm_update(EVP_CIPHER_CTX* ctx, bool encrypting, std::span<const std::uint8_t> in,
                    std::uint8_t* out) noexcept {
  // A 2^30-byte chunk always fits OpenSSL's int length, so larger inputs take several updates: a 3
  // GiB plaintext takes three calls.
  constexpr std::size_t kChunk = 1u << 30;
  while (!in.empty()) {
    const std::size_t n = std::min(in.size(), kChunk);
    int written = 0;
    const int ok = encrypting
                       ? EVP_EncryptUpdate(ctx, out, &written, in.data(), static_cast<int>(n))
                       : EVP_DecryptUpdate(ctx, out, &written, in.data(), static_cast<int>(n));
    // GCM is a stream mode, so each update must emit exactly as many bytes as it consumed;
    // anything else counts as failure.
    if (ok != 1 || static_cast<std::size_t>(written) != n) {
      return false;
    }
    in = in.subspan(n);
    out += n;
  }
  return true;
}

}  // namespace

Result<core::Secret<32>> derive_key(std::string_view password,
                                    std::span<const std::uint8_t, kSealSaltSize> salt) {
  core::Secret<32> key;
  // The password's bytes are used as given, without Unicode normalisation, so the same text in
  // another normal form yields a different key.
  if (!pbkdf2_hmac("SHA256", text_bytes(password), salt, kPasswordKdfIterations, key.span())) {
    return fail(TavroError::encryption("Failed to create encryption key"));
  }
  return key;
}

Result<SealedBytes> encrypt_bytes(std::span<const std::uint8_t> plaintext, std::string_view password) {
  std::array<std::uint8_t, kSealSaltSize> salt;
  if (!fill_from_os_random(salt)) {
    return fail(TavroError::encryption("Failed to generate salt"));
  }
  std::array<std::uint8_t, kSealNonceSize> nonce;
  if (!fill_from_os_random(nonce)) {
    return fail(TavroError::encryption("Failed to generate nonce"));
  }
  auto key = derive_key(password, salt);
  if (!key) {
    return fail(std::move(key).error());
  }

  // For a 32-byte seed the buffer is 44 + 32 = 76 bytes: salt at 0, nonce at 16, ciphertext at 28,
  // tag at 60.
  SealedBytes sealed(kSealOverhead + plaintext.size());
  std::copy(salt.begin(), salt.end(), sealed.begin());
  std::copy(nonce.begin(), nonce.end(), sealed.begin() + kSealSaltSize);
  std::uint8_t* ciphertext = sealed.data() + kSealSaltSize + kSealNonceSize;
  std::uint8_t* tag = ciphertext + plaintext.size();

  const CipherCtx ctx(EVP_CIPHER_CTX_new());
  int final_size = 0;
  // The steps stop at the first failure. GCM's final call must produce no bytes, and the tag can
  // only be read after that call.
  const bool ok = ctx &&
                  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(),
                                     nonce.data()) == 1 &&
                  aes_gcm_update(ctx.get(), true, plaintext, ciphertext) &&
                  EVP_EncryptFinal_ex(ctx.get(), tag, &final_size) == 1 && final_size == 0 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kSealTagSize, tag) == 1;
  if (!ok) {
    return fail(TavroError::encryption("Failed to encrypt keypair"));
  }
  return sealed;
}

Result<core::SecretBytes> decrypt_bytes(std::span<const std::uint8_t> encrypted,
                                        std::string_view password) {
  // Anything shorter than salt, nonce and tag cannot be split; exactly 44 bytes opens to an empty
  // plaintext.
  if (encrypted.size() < kSealOverhead) {
    return fail(TavroError::encryption("Invalid encrypted data"));
  }
  const auto salt = encrypted.first<kSealSaltSize>();
  const auto nonce = encrypted.subspan<kSealSaltSize, kSealNonceSize>();
  const auto body = encrypted.subspan(kSealSaltSize + kSealNonceSize);
  const auto ciphertext = body.first(body.size() - kSealTagSize);
  const auto tag = body.last<kSealTagSize>();
  auto key = derive_key(password, salt);
  if (!key) {
    return fail(std::move(key).error());
  }

  core::SecretBytes plaintext(ciphertext.size());
  std::array<std::uint8_t, kSealTagSize> expected_tag;
  std::copy(tag.begin(), tag.end(), expected_tag.begin());
  const CipherCtx ctx(EVP_CIPHER_CTX_new());
  // Failures before authentication are reported as malformed data. The expected tag must be set
  // before the final call, because that call is where GCM checks it.
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce.data()) != 1 ||
      !aes_gcm_update(ctx.get(), false, ciphertext, plaintext.data()) ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kSealTagSize, expected_tag.data()) !=
          1) {
    return fail(TavroError::encryption("Invalid encrypted data"));
  }
  int final_size = 0;
  std::uint8_t final_block[16];
  // Authentication fails in the same way for a wrong password and for altered bytes, and both
  // surface as the Password error. The partly decrypted plaintext is not returned.
  if (EVP_DecryptFinal_ex(ctx.get(), final_block, &final_size) != 1) {
    return fail(TavroError::password("Invalid password"));
  }
  return plaintext;
}

Result<SealedBytes> encrypt_keypair(const sdk::Keypair& keypair, std::string_view password) {
  return encrypt_bytes(keypair.secret().span(), password);
}

Result<sdk::Keypair> decrypt_keypair(std::span<const std::uint8_t> encrypted,
                                     std::string_view password) {
  auto plaintext = decrypt_bytes(encrypted, password);
  if (!plaintext) {
    return fail(std::move(plaintext).error());
  }
  // Only the first 32 bytes become the seed; a longer plaintext is accepted and the rest is
  // ignored.
  if (plaintext->size() < sdk::Keypair::kSeedSize) {
    return fail(TavroError::encryption("Invalid encrypted data"));
  }
  return sdk::Keypair::from_seed(plaintext->span().first<sdk::Keypair::kSeedSize>());
}

}  // namespace tavro::cdk
