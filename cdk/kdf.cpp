/*
 * Derives keys through OpenSSL's EVP_KDF interface. Each public function packs its inputs into an
 * OSSL_PARAM list and passes it to derive, which fetches the named algorithm, makes a context and
 * fills out with out.size() bytes. PBKDF2 first asks pbkdf2_hmac_fast and falls back to OpenSSL
 * only when that gives no answer.
 */
#include "cdk/kdf.hpp"

#include <openssl/core_names.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

#include "cdk/pbkdf2.hpp"

namespace tavro::cdk {
namespace {

struct KdfFree {
  void operator()(EVP_KDF* kdf) const noexcept { EVP_KDF_free(kdf); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* ctx) const noexcept { EVP_KDF_CTX_free(ctx); }
};

// OpenSSL takes byte strings as void*; it copies them and never writes to them.
void* octets(std::span<const std::uint8_t> bytes) noexcept {
  // An empty span may have a null data pointer, so a one-byte static gives OpenSSL a real address
  // while the length passed stays 0.
  static std::uint8_t empty = 0;
  return bytes.empty() ? &empty : const_cast<std::uint8_t*>(bytes.data());
}

bool derive(const char* algorithm, const OSSL_PARAM* params, std::span<std::uint8_t> out) noexcept {
  // The algorithm is fetched from the default library context with no property query, and the
  // unique_ptr frees it on every return.
  const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, algorithm, nullptr));
  if (!kdf) {
    return false;
  }
  // The context keeps copies of the inputs and wipes them when freed.
  const std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
  // EVP_KDF_derive returns 1 on success, so a failed context allocation and a failed derivation
  // both come back as false.
  return ctx && EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) == 1;
}

}  // namespace

bool pbkdf2_hmac(const char* digest, std::span<const std::uint8_t> password,
                 std::span<const std::uint8_t> salt, std::uint32_t iterations,
                 std::span<std::uint8_t> out) noexcept {
  // When the fast path answers, its true or false is returned as it stands.
  if (const auto fast = pbkdf2_hmac_fast(digest, password, salt, iterations, out)) {
    return *fast;
  }
  // The iteration parameter is read through a pointer to a 64-bit unsigned value, so the count is
  // widened into a local. The params point at these locals, which must outlive the derive call
  // below.
  std::uint64_t iteration_count = iterations;
  int pkcs5_mode = 1;  // no SP 800-132 minimums
  // A size of 0 for the digest string makes OpenSSL take its length from the terminating NUL.
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(digest), 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, octets(password), password.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, octets(salt), salt.size()),
      OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iteration_count),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5_mode),
      OSSL_PARAM_construct_end(),
  };
  return derive(OSSL_KDF_NAME_PBKDF2, params, out);
}

bool hkdf_sha256(std::span<const std::uint8_t> input_key_material, std::span<const std::uint8_t> salt,
                 std::span<const std::uint8_t> info, std::span<std::uint8_t> out) noexcept {
  // This is a writable array because the constructor takes char*. No mode parameter is set, so
  // OpenSSL's default applies: extract, then expand.
  char digest[] = "SHA256";
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, octets(input_key_material),
                                        input_key_material.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, octets(salt), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, octets(info), info.size()),
      OSSL_PARAM_construct_end(),
  };
  return derive(OSSL_KDF_NAME_HKDF, params, out);
}

}  // namespace tavro::cdk
