#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cdk/error.hpp"
#include "cdk/mnemonic/derivation_path.hpp"
#include "core/secret.hpp"
#include "sdk/keypair.hpp"

// BIP-39 phrases and the kit's one derivation scheme: the BIP-39 seed, then
// SLIP-0010 Ed25519 along m/44'/756'/<account>'/0', so that one phrase and one
// account always give the same key. Every failure is a Keyring error.
namespace tavro::cdk {

inline constexpr std::uint32_t kBip44Purpose = 44;
inline constexpr std::uint32_t kCoinType = 756;
inline constexpr std::string_view kDefaultDerivationPath = "m/44'/756'/0'/0'";

// "m/44'/756'/{account}'/0'".
std::string derivation_path_text(std::uint64_t account);

// The path itself when it has the form m/44'/756'/<account>'/0' (all four
// levels hardened), the default path when none is given.
Result<DerivationPath> validate_path(const std::optional<DerivationPath>& path);

// The Ed25519 key of `account` for the phrase and passphrase (none means "").
Result<sdk::Keypair> derive_keypair(std::string_view phrase, std::optional<std::string_view> passphrase,
                                    std::uint32_t account);

// The key of account 0.
Result<sdk::Keypair> keypair_from_mnemonic(std::string_view phrase,
                                           std::optional<std::string_view> passphrase);

// True when the phrase is a valid English BIP-39 mnemonic.
bool validate_mnemonic(std::string_view phrase);

// A new 12-word phrase from 128 bits of operating-system randomness.
core::SecretBytes generate_mnemonic();

// A new phrase of 128 (12 words) or 256 bits (24 words).
Result<core::SecretBytes> generate_mnemonic_with_strength(std::uint32_t strength_bits);

}  // namespace tavro::cdk
