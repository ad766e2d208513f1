#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "cdk/mnemonic/derivation_path.hpp"
#include "core/secret.hpp"

namespace tavro::cdk {

// A SLIP-0010 Ed25519 node: the 32-byte secret key and its chain code.
struct Slip10Node {
  core::Secret<32> secret_key;
  core::Secret<32> chain_code;
};

// SLIP-0010 Ed25519 derivation from a seed along `path`. Ed25519 has only
// hardened children, so a path with a normal level gives nothing.
std::optional<Slip10Node> slip10_ed25519_derive(std::span<const std::uint8_t> seed,
                                                const DerivationPath& path);

}  // namespace tavro::cdk
