/*
 * Builds and checks Ed25519 key pairs with libsodium, and tests point decompression with OpenSSL
 * big-number arithmetic. Each pair is derived from its seed by from_seed, which generate and
 * from_bytes both call. from_bytes also checks the given public half against the derived key.
 * Library failures that leave no result end the program through core::panic.
 */
#include "sdk/keypair.hpp"

#include <openssl/bn.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/panic.hpp"

namespace tavro::sdk {
namespace {

// sodium_init may run more than once; only a negative result counts as failure.
void ensure_sodium() {
  if (sodium_init() < 0) {
    core::panic("libsodium could not be initialised");
  }
}

struct BnFree {
  void operator()(BIGNUM* bn) const noexcept { BN_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const noexcept { BN_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Returns null when allocation fails, and every caller's result is checked for null before use.
Bn bn_from_le(std::span<const std::uint8_t> bytes) {
  return Bn(BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

}  // namespace

bool decompresses_as_edwards_point(std::span<const std::uint8_t, 32> encoded) {
  // y is the low 255 bits (reduced mod p); x^2 = (y^2 - 1) / (d y^2 + 1) must
  // have a root, i.e. (y^2 - 1)(d y^2 + 1) is zero or a quadratic residue.
  // d y^2 + 1 is never zero because -1/d is not a square mod p.
  std::array<std::uint8_t, 32> y_bytes;
  std::copy(encoded.begin(), encoded.end(), y_bytes.begin());
  // The top bit holds the sign of x, which does not affect whether a root exists.
  y_bytes[31] &= 0x7F;

  // p = 2^255 - 19, d = -121665/121666 mod p, both little-endian.
  static constexpr std::array<std::uint8_t, 32> kP = {
      0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};
  static constexpr std::array<std::uint8_t, 32> kD = {
      0xa3, 0x78, 0x59, 0x13, 0xca, 0x4d, 0xeb, 0x75, 0xab, 0xd8, 0x41, 0x41, 0x4d, 0x0a, 0x70, 0x00,
      0x98, 0xe8, 0x79, 0x77, 0x79, 0x40, 0xc7, 0x8c, 0x73, 0xfe, 0x6f, 0x2b, 0xee, 0x6c, 0x03, 0x52};

  std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
  Bn p = bn_from_le(kP), d = bn_from_le(kD), y = bn_from_le(y_bytes);
  Bn yy(BN_new()), u(BN_new()), v(BN_new()), uv(BN_new());
  if (!ctx || !p || !d || !y || !yy || !u || !v || !uv) {
    core::panic("out of memory in point decompression");
  }
  // Computes u = y^2 - 1, v = d y^2 + 1 and their product mod p. Each call returns 0 on failure,
  // and && stops at the first one.
  const bool ok = BN_mod_sqr(yy.get(), y.get(), p.get(), ctx.get()) &&
                  BN_mod_sub(u.get(), yy.get(), BN_value_one(), p.get(), ctx.get()) &&
                  BN_mod_mul(v.get(), d.get(), yy.get(), p.get(), ctx.get()) &&
                  BN_mod_add(v.get(), v.get(), BN_value_one(), p.get(), ctx.get()) &&
                  BN_mod_mul(uv.get(), u.get(), v.get(), p.get(), ctx.get());
  if (!ok) {
    core::panic("point decompression arithmetic failed");
  }
  // The Kronecker symbol mod the prime p is 0 for a zero product and 1 for a nonzero square, so
  // only -1 means no x exists. For example, y = 1 gives u = 0 and is accepted.
  return BN_kronecker(uv.get(), p.get(), ctx.get()) != -1;
}

Keypair Keypair::from_seed(std::span<const std::uint8_t, kSeedSize> seed) {
  ensure_sodium();
  Keypair keypair;
  // The seed is kept so that to_bytes can return it. libsodium derives the 64-byte expanded key
  // and the 32-byte public key from it.
  std::copy(seed.begin(), seed.end(), keypair.seed_.data());
  Pubkey::Bytes public_key;
  if (crypto_sign_seed_keypair(public_key.data(), keypair.expanded_.data(), keypair.seed_.data()) != 0) {
    core::panic("signature operation failed");
  }
  keypair.pubkey_ = Pubkey(public_key);
  return keypair;
}

Keypair Keypair::generate() {
  ensure_sodium();
  core::Secret<kSeedSize> seed;
  randombytes_buf(seed.data(), seed.size());
  return from_seed(seed.span());
}

std::expected<Keypair, SignatureError> Keypair::from_bytes(std::span<const std::uint8_t> bytes) {
  // Any length other than 64 is refused before any key work is done.
  if (bytes.size() != kBytesSize) {
    return std::unexpected(SignatureError{"could not convert slice to array"});
  }
  // The pair comes only from the first 32 bytes; the last 32 are compared, never stored.
  Keypair keypair = from_seed(bytes.first<kSeedSize>());
  const auto public_half = bytes.subspan<kSeedSize, Pubkey::kSize>();
  // An off-curve public half is reported as a decompression error rather than as a mismatch,
  // because this check runs first.
  if (!decompresses_as_edwards_point(public_half)) {
    return std::unexpected(SignatureError{"Cannot decompress Edwards point"});
  }
  if (!std::equal(public_half.begin(), public_half.end(), keypair.pubkey_.bytes().begin())) {
    return std::unexpected(SignatureError{"Mismatched Keypair detected"});
  }
  return keypair;
}

core::Secret<Keypair::kBytesSize> Keypair::to_bytes() const noexcept {
  core::Secret<kBytesSize> out;
  // The layout matches the input of from_bytes: the seed in bytes 0 to 31 and the public key in
  // bytes 32 to 63.
  std::copy_n(seed_.data(), kSeedSize, out.data());
  std::copy(pubkey_.bytes().begin(), pubkey_.bytes().end(), out.data() + kSeedSize);
  return out;
}

Signature Keypair::sign_message(std::span<const std::uint8_t> message) const {
  Signature::Bytes signature;
  // Signs with the expanded key. The length output is passed as null, which libsodium accepts,
  // since the signature size is fixed at 64 bytes.
  if (crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                           expanded_.data()) != 0) {
    core::panic("signature operation failed");
  }
  return Signature(signature);
}

}  // namespace tavro::sdk
