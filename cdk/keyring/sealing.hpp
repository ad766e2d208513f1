#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "cdk/error.hpp"
#include "core/secret.hpp"
#include "sdk/keypair.hpp"

// Password sealing of key pairs (and of any secret bytes, such as a keyring's
// phrase). A sealed value is a stored format that other installations must
// open, so its layout and parameters never change:
//
//   offset  length  content
//   0       16      salt, random, fed to PBKDF2-HMAC-SHA256 (100000 iterations)
//   16      12      nonce, random, for AES-256-GCM
//   28      n       ciphertext of the n-byte plaintext (a key pair seals its 32-byte secret)
//   28 + n  16      GCM tag; no associated data
namespace tavro::cdk {

inline constexpr std::size_t kSealSaltSize = 16;
inline constexpr std::size_t kSealNonceSize = 12;
inline constexpr std::size_t kSealTagSize = 16;
inline constexpr std::size_t kSealOverhead = kSealSaltSize + kSealNonceSize + kSealTagSize;
inline constexpr std::size_t kEncryptedKeypairSize = kSealOverhead + sdk::Keypair::kSeedSize;  // 76
// Stored blobs carry no iteration count: changing it would make them unreadable.
inline constexpr std::uint32_t kPasswordKdfIterations = 100000;

using SealedBytes = std::vector<std::uint8_t>;

// The AES-256-GCM key of a password and salt (PBKDF2-HMAC-SHA256, 100000 iterations).
Result<core::Secret<32>> derive_key(std::string_view password,
                                    std::span<const std::uint8_t, kSealSaltSize> salt);

// Seals `plaintext` under `password` with a fresh salt and nonce.
Result<SealedBytes> encrypt_bytes(std::span<const std::uint8_t> plaintext, std::string_view password);
// Opens a sealed value: "Invalid encrypted data" (Encryption) when it is shorter
// than 44 bytes, "Invalid password" (Password) when authentication fails.
Result<core::SecretBytes> decrypt_bytes(std::span<const std::uint8_t> encrypted,
                                        std::string_view password);

// The 76-byte sealed form of the key pair's 32-byte secret.
Result<SealedBytes> encrypt_keypair(const sdk::Keypair& keypair, std::string_view password);
// The key pair of the first 32 bytes of the opened plaintext; a shorter
// plaintext is "Invalid encrypted data".
Result<sdk::Keypair> decrypt_keypair(std::span<const std::uint8_t> encrypted,
                                     std::string_view password);

}  // namespace tavro::cdk
