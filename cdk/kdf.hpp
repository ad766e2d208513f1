#pragma once

#include <cstdint>
#include <span>

namespace tavro::cdk {

// Key derivation through OpenSSL's KDF interface (lengths are size_t there,
// so no input is too long to pass). False when OpenSSL reports a failure.

// PBKDF2 with HMAC over `digest` ("SHA256", "SHA512"), without the minimum
// length checks of SP 800-132 (BIP-39 salts are 8 bytes and up).
[[nodiscard]] bool pbkdf2_hmac(const char* digest, std::span<const std::uint8_t> password,
                               std::span<const std::uint8_t> salt, std::uint32_t iterations,
                               std::span<std::uint8_t> out) noexcept;

// HKDF-SHA256 (RFC 5869), extract then expand.
[[nodiscard]] bool hkdf_sha256(std::span<const std::uint8_t> input_key_material,
                               std::span<const std::uint8_t> salt,
                               std::span<const std::uint8_t> info,
                               std::span<std::uint8_t> out) noexcept;

}  // namespace tavro::cdk
