#include "cdk/mnemonic/slip10.hpp"

#include <sodium.h>

#include <algorithm>

#include "core/panic.hpp"

namespace tavro::cdk {
namespace {

// HMAC-SHA512 with the left half of the output as the node's key and the
// right half as its chain code; the hash state is wiped afterwards.
Slip10Node hmac_sha512_node(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  if (sodium_init() < 0) {
    core::panic("libsodium could not be initialised");
  }
  crypto_auth_hmacsha512_state state;
  core::Secret<crypto_auth_hmacsha512_BYTES> digest;
  crypto_auth_hmacsha512_init(&state, key.data(), key.size());
  crypto_auth_hmacsha512_update(&state, data.data(), data.size());
  crypto_auth_hmacsha512_final(&state, digest.data());
  core::secure_wipe(&state, sizeof state);
  Slip10Node node;
  std::copy_n(digest.data(), 32, node.secret_key.data());
  std::copy_n(digest.data() + 32, 32, node.chain_code.data());
  return node;
}

}  // namespace

std::optional<Slip10Node> slip10_ed25519_derive(std::span<const std::uint8_t> seed,
                                                const DerivationPath& path) {
  static constexpr std::uint8_t kCurveKey[] = {'e', 'd', '2', '5', '5', '1', '9', ' ',
                                               's', 'e', 'e', 'd'};
  Slip10Node node = hmac_sha512_node(kCurveKey, seed);
  for (const ChildNumber level : path.levels()) {
    if (!level.is_hardened()) {
      return std::nullopt;
    }
    // 0x00 || parent key || index, big-endian.
    core::Secret<1 + 32 + 4> data;
    std::copy_n(node.secret_key.data(), 32, data.data() + 1);
    const std::uint32_t value = level.value();
    for (int i = 0; i < 4; ++i) {
      data.data()[33 + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
    node = hmac_sha512_node(node.chain_code.span(), data.span());
  }
  return node;
}

}  // namespace tavro::cdk
