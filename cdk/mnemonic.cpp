/*
 * Turns BIP-39 phrases into Ed25519 key pairs along the kit's fixed path, checks such paths, and
 * generates new phrases from operating-system randomness. derive_keypair parses the phrase, builds
 * and checks the account's path, stretches the normalised phrase into a seed and walks SLIP-0010
 * down that path.
 */
#include "cdk/mnemonic.hpp"

#include <fmt/format.h>

#include "cdk/mnemonic/bip39.hpp"
#include "cdk/mnemonic/slip10.hpp"
#include "cdk/os_random.hpp"
#include "core/panic.hpp"

namespace tavro::cdk {
namespace {

core::SecretBytes new_mnemonic(std::size_t entropy_bytes) {
  core::SecretBytes entropy(entropy_bytes);
  // A failed random source ends the process instead of returning an error, so no phrase is ever
  // built from unfilled entropy.
  if (!fill_from_os_random(entropy.span())) {
    core::panic("the operating system's random source failed");
  }
  return english_mnemonic_from_entropy(entropy.span());
}

}  // namespace

std::string derivation_path_text(std::uint64_t account) {
  return fmt::format("m/{}'/{}'/{}'/0'", kBip44Purpose, kCoinType, account);
}

Result<DerivationPath> validate_path(const std::optional<DerivationPath>& path) {
  if (!path) {
    auto default_path = DerivationPath::parse(kDefaultDerivationPath);
    if (!default_path) {
      return fail(TavroError::keyring("Cannot parse default path"));
    }
    return *std::move(default_path);
  }
  const auto& levels = path->levels();
  if (levels.size() != 4) {
    return fail(TavroError::keyring("Invalid path: expected 4 levels"));
  }
  // The account level only has to be hardened, and every other level must match exactly:
  // m/44'/756'/7'/0' passes, and m/44'/756'/7'/1' fails.
  if (levels[0] != ChildNumber::hardened(kBip44Purpose) ||
      levels[1] != ChildNumber::hardened(kCoinType) || !levels[2].is_hardened() ||
      levels[3] != ChildNumber::hardened(0)) {
    return fail(TavroError::keyring(fmt::format(
        "Invalid path: must be m/{}'/{}'/<account>'/0' with all hardened", kBip44Purpose, kCoinType)));
  }
  return *path;
}

Result<sdk::Keypair> derive_keypair(std::string_view phrase, std::optional<std::string_view> passphrase,
                                    std::uint32_t account) {
  auto parsed = parse_english_mnemonic(phrase);
  if (!parsed) {
    return fail(TavroError::keyring("Invalid mnemonic: " + parsed.error().to_string()));
  }
  const auto path = DerivationPath::parse(derivation_path_text(account));
  if (!path) {
    return fail(TavroError::keyring("Cannot parse path"));
  }
  auto checked = validate_path(path);
  if (!checked) {
    return fail(std::move(checked).error());
  }
  // The seed is built from the parsed phrase, whose words are rejoined by single spaces, so extra
  // or unusual white space between words gives the same key.
  const core::Secret<64> seed = bip39_seed(parsed->phrase.view(), passphrase.value_or(""));
  const auto node = slip10_ed25519_derive(seed.span(), *checked);
  if (!node) {
    core::panic("a validated path has only hardened levels");
  }
  return sdk::Keypair::from_seed(node->secret_key.span());
}

Result<sdk::Keypair> keypair_from_mnemonic(std::string_view phrase,
                                           std::optional<std::string_view> passphrase) {
  return derive_keypair(phrase, passphrase, 0);
}

bool validate_mnemonic(std::string_view phrase) { return parse_english_mnemonic(phrase).has_value(); }

core::SecretBytes generate_mnemonic() { return new_mnemonic(16); }

Result<core::SecretBytes> generate_mnemonic_with_strength(std::uint32_t strength_bits) {
  if (strength_bits != 128 && strength_bits != 256) {
    return fail(TavroError::keyring(
        fmt::format("Invalid mnemonic strength: {}. Must be 128 or 256.", strength_bits)));
  }
  // 128 bits become 16 bytes of entropy and a 12-word phrase; 256 bits become 32 bytes and 24
  // words.
  return new_mnemonic(strength_bits / 8);
}

}  // namespace tavro::cdk
