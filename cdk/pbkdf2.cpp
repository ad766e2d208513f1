// PBKDF2-HMAC over SHA-256 and SHA-512, run on the bare compression function.
//
// OpenSSL's KDF runs every round as a full HMAC: context copies, init, final,
// padding and cleansing cost more than the hashing itself. Here the HMAC key
// is absorbed once into an inner and an outer state; a round is then exactly
// two compressions of one prepared block each, because the message of every
// round after the first has a fixed length (one digest):
//
//   inner: state(key ^ 0x36..) + [ U | 0x80 | zeros | bit length of block + digest ]
//   outer: state(key ^ 0x5c..) + [ inner digest | 0x80 | zeros | the same length ]
//
// OpenSSL's one-block transforms pick the CPU's fastest code (SHA extensions,
// AVX2), which is what makes this fast; the output is the standard PBKDF2.
// The low-level digest interface is deprecated in OpenSSL 3 but still the
// only one without per-call bookkeeping.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "cdk/pbkdf2.hpp"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/secret.hpp"

namespace tavro::cdk {
namespace {

struct Sha256 {
  using Context = SHA256_CTX;
  using Word = std::uint32_t;
  static constexpr std::size_t kBlockSize = SHA256_CBLOCK;
  static constexpr std::size_t kDigestSize = SHA256_DIGEST_LENGTH;
  static void init(Context* c) noexcept { SHA256_Init(c); }
  static void update(Context* c, const void* data, std::size_t n) noexcept { SHA256_Update(c, data, n); }
  static void final(std::uint8_t* digest, Context* c) noexcept { SHA256_Final(digest, c); }
  static void transform(Context* c, const std::uint8_t* block) noexcept { SHA256_Transform(c, block); }
};

struct Sha512 {
  using Context = SHA512_CTX;
  using Word = std::uint64_t;
  static constexpr std::size_t kBlockSize = SHA512_CBLOCK;
  static constexpr std::size_t kDigestSize = SHA512_DIGEST_LENGTH;
  static void init(Context* c) noexcept { SHA512_Init(c); }
  static void update(Context* c, const void* data, std::size_t n) noexcept { SHA512_Update(c, data, n); }
  static void final(std::uint8_t* digest, Context* c) noexcept { SHA512_Final(digest, c); }
  static void transform(Context* c, const std::uint8_t* block) noexcept { SHA512_Transform(c, block); }
};

// The chaining words of a state, written big-endian as a digest.
template <class Word, std::size_t N>
void store_big_endian(const Word (&words)[N], std::uint8_t* out) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t b = 0; b < sizeof(Word); ++b) {
      out[i * sizeof(Word) + b] = static_cast<std::uint8_t>(words[i] >> (8 * (sizeof(Word) - 1 - b)));
    }
  }
}

template <class H>
class Pbkdf2 {
 public:
  using Context = typename H::Context;
  static constexpr std::size_t kBlock = H::kBlockSize;
  static constexpr std::size_t kDigest = H::kDigestSize;

  explicit Pbkdf2(std::span<const std::uint8_t> password) noexcept {
    // HMAC: a key longer than a block is replaced by its digest.
    std::uint8_t* key = pad_.data();
    if (password.size() > kBlock) {
      Context c;
      H::init(&c);
      H::update(&c, password.data(), password.size());
      H::final(key, &c);
      core::secure_wipe(&c, sizeof c);
    } else {
      std::copy(password.begin(), password.end(), key);
    }
    absorb_pad(inner_, 0x36);
    absorb_pad(outer_, 0x36 ^ 0x5c);

    // The fixed tail of every later round's block, for inner and outer alike:
    // the padding byte, then the message length in bits, big-endian at the
    // block's end (it fits in the last two bytes of the length field).
    round_block_[kDigest] = 0x80;
    constexpr std::size_t bits = (kBlock + kDigest) * 8;
    round_block_[kBlock - 2] = static_cast<std::uint8_t>(bits >> 8);
    round_block_[kBlock - 1] = static_cast<std::uint8_t>(bits & 0xff);
  }

  ~Pbkdf2() {
    core::secure_wipe(&inner_, sizeof inner_);
    core::secure_wipe(&outer_, sizeof outer_);
    core::secure_wipe(&work_, sizeof work_);
    core::secure_wipe(pad_.data(), pad_.size());
    core::secure_wipe(round_block_.data(), round_block_.size());
    core::secure_wipe(u_.data(), u_.size());
    core::secure_wipe(t_.data(), t_.size());
  }
  Pbkdf2(const Pbkdf2&) = delete;
  Pbkdf2& operator=(const Pbkdf2&) = delete;

  // T_i = U_1 ^ ... ^ U_c with U_1 = HMAC(P, S || INT(i)), U_j = HMAC(P, U_j-1).
  void derive(std::span<const std::uint8_t> salt, std::uint32_t iterations, std::span<std::uint8_t> out) noexcept {
    for (std::uint32_t index = 1; !out.empty(); ++index) {
      const std::uint8_t counter[4] = {static_cast<std::uint8_t>(index >> 24), static_cast<std::uint8_t>(index >> 16),
                                       static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)};
      work_ = inner_;
      H::update(&work_, salt.data(), salt.size());
      H::update(&work_, counter, sizeof counter);
      H::final(u_.data(), &work_);
      work_ = outer_;
      H::update(&work_, u_.data(), kDigest);
      H::final(u_.data(), &work_);
      t_ = u_;
      for (std::uint32_t round = 1; round < iterations; ++round) {
        std::memcpy(round_block_.data(), u_.data(), kDigest);
        std::memcpy(work_.h, inner_.h, sizeof work_.h);
        H::transform(&work_, round_block_.data());
        store_big_endian(work_.h, round_block_.data());
        std::memcpy(work_.h, outer_.h, sizeof work_.h);
        H::transform(&work_, round_block_.data());
        store_big_endian(work_.h, u_.data());
        for (std::size_t i = 0; i < kDigest; ++i) {
          t_[i] ^= u_[i];
        }
      }
      const std::size_t n = std::min(out.size(), kDigest);
      std::copy_n(t_.begin(), n, out.begin());
      out = out.subspan(n);
    }
  }

 private:
  // Absorbs the key XOR `mask` as the first block of `state`, leaving the key
  // in pad_ XORed with `mask` (the second call undoes the first mask).
  void absorb_pad(Context& state, std::uint8_t mask) noexcept {
    for (std::uint8_t& byte : pad_) {
      byte ^= mask;
    }
    H::init(&state);
    H::update(&state, pad_.data(), kBlock);
  }

  std::array<std::uint8_t, kBlock> pad_{};
  std::array<std::uint8_t, kBlock> round_block_{};
  std::array<std::uint8_t, kDigest> u_{};
  std::array<std::uint8_t, kDigest> t_{};
  Context inner_{};
  Context outer_{};
  Context work_{};
};

template <class H>
bool derive_with(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                 std::uint32_t iterations, std::span<std::uint8_t> out) noexcept {
  // Block counters are 32-bit.
  if (out.size() / H::kDigestSize >= 0xffffffffu) {
    return false;
  }
  Pbkdf2<H>(password).derive(salt, iterations, out);
  return true;
}

}  // namespace

std::optional<bool> pbkdf2_hmac_fast(std::string_view digest, std::span<const std::uint8_t> password,
                                     std::span<const std::uint8_t> salt, std::uint32_t iterations,
                                     std::span<std::uint8_t> out) noexcept {
  if (iterations == 0 || out.empty()) {
    return std::nullopt;  // OpenSSL's own answer for these stays the reference
  }
  if (digest == "SHA256") {
    return derive_with<Sha256>(password, salt, iterations, out);
  }
  if (digest == "SHA512") {
    return derive_with<Sha512>(password, salt, iterations, out);
  }
  return std::nullopt;
}

}  // namespace tavro::cdk
