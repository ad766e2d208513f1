#include "sdk/lenient_verify.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <memory>

#include "sdk/keypair.hpp"

namespace tavro::sdk {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

// libsodium picks its fastest code on initialisation; later calls only take
// its lock, so the answer is kept.
bool sodium_ready() noexcept {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// RFC 8032 verification through OpenSSL.
bool verify_rfc8032(const Pubkey& key, std::span<const std::uint8_t> message, const Signature& signature) {
  if (!decompresses_as_edwards_point(key.bytes())) {
    return false;
  }
  std::unique_ptr<EVP_PKEY, PkeyFree> public_key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.bytes().data(), key.bytes().size()));
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
  if (!public_key || !context ||
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) {
    ERR_clear_error();
    return false;
  }
  const int verdict = EVP_DigestVerify(context.get(), signature.bytes().data(), signature.bytes().size(),
                                       message.data(), message.size());
  // A refused signature leaves entries on this thread's OpenSSL error queue.
  ERR_clear_error();
  return verdict == 1;
}

}  // namespace

bool verify_lenient(const Pubkey& key, std::span<const std::uint8_t> message, const Signature& signature) {
  // libsodium checks the same equation over the same hash input, only with
  // more refusals (small-order R and key, non-canonical key), and without
  // OpenSSL's per-call key and context objects: what it accepts is accepted
  // below too, so asking it first changes no answer.
  if (sodium_ready() && crypto_sign_verify_detached(signature.bytes().data(), message.data(), message.size(),
                                                    key.bytes().data()) == 0) {
    return true;
  }
  return verify_rfc8032(key, message, signature);
}

}  // namespace tavro::sdk
