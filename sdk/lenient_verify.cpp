#include "sdk/lenient_verify.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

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

}  // namespace

bool verify_lenient(const Pubkey& key, std::span<const std::uint8_t> message, const Signature& signature) {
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

}  // namespace tavro::sdk
