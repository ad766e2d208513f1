#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavro::cdk {

// PBKDF2-HMAC-SHA256 and -SHA512 with the HMAC states computed once and the
// rounds run on the bare compression function; the same output as OpenSSL's
// KDF. Nothing (no value) for another digest, a zero iteration count or an
// empty output, which are left to OpenSSL; false when the output is too long.
std::optional<bool> pbkdf2_hmac_fast(std::string_view digest, std::span<const std::uint8_t> password,
                                     std::span<const std::uint8_t> salt, std::uint32_t iterations,
                                     std::span<std::uint8_t> out) noexcept;

}  // namespace tavro::cdk
