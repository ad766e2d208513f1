#pragma once

#include <cstdint>
#include <span>

#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::sdk {

// Ed25519 verification as RFC 8032 states it (cofactorless, S below the group
// order), without the stricter refusal of small-order keys and R components
// that keyrings apply: a key that decodes as any curve point is usable. Every
// failure, a key that is no point included, is false.
//
// libsodium's stricter verification is asked first, as the fast path; the
// OpenSSL RFC 8032 check decides only what libsodium refuses.
bool verify_lenient(const Pubkey& key, std::span<const std::uint8_t> message, const Signature& signature);

}  // namespace tavro::sdk
