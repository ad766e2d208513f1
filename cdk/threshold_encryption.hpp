#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cdk/error.hpp"
#include "sdk/pubkey.hpp"

// Threshold encryption of a secret to the network's per-epoch key: an
// ephemeral ristretto255 key agreement, HKDF-SHA256 and ChaCha20-Poly1305, with
// an access list naming the creator bound in as associated data. Only the
// network decrypts, so the payload below is a format that must match exactly.
namespace tavro::cdk {

inline constexpr std::size_t kMaxThresholdSecretSize = 65536;
inline constexpr std::uint8_t kThresholdPayloadVersion = 0x02;

using EncryptedSecret = std::vector<std::uint8_t>;

// The network's threshold public key of one epoch, as the node reports it.
struct SecretSharingPubkey {
  std::string pubkey;  // hex of the 32-byte compressed ristretto255 point
  std::uint64_t epoch = 0;

  // The 32 key bytes: the text must be hex (either case, no prefix) of 32 bytes.
  Result<std::array<std::uint8_t, 32>> parsed_pubkey() const;

  friend bool operator==(const SecretSharingPubkey&, const SecretSharingPubkey&) = default;
};

// The encrypted secret, n + 125 bytes for a secret of n bytes:
//
//   offset  length  content
//   0       1       version 0x02
//   1       8       epoch, u64 little-endian
//   9       32      R = r*B, the ephemeral point
//   41      4       n + 16, u32 little-endian
//   45      n + 16  ChaCha20-Poly1305 ciphertext, then its tag
//   61 + n  12      nonce
//   73 + n  4       48, u32 little-endian
//   77 + n  48      access list: "TAVRO_DKG_ACL_V1" and the creator's public key
Result<EncryptedSecret> encrypt_secret(std::span<const std::uint8_t> secret,
                                       const sdk::Pubkey& creator_pubkey,
                                       const SecretSharingPubkey& sk_pub);

Result<EncryptedSecret> encrypt_secret_bytes_with_epoch(
    std::span<const std::uint8_t> secret, const sdk::Pubkey& creator_pubkey, std::uint64_t epoch,
    std::span<const std::uint8_t, 32> threshold_key);

}  // namespace tavro::cdk
