#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/secret.hpp"

namespace tavro::cdk {

// Why a text is not an English BIP-39 mnemonic, in the order the checks run.
struct Bip39Error {
  enum class Kind { UnknownWord, BadWordCount, BadChecksum };
  Kind kind;
  std::size_t value = 0;  // the word's zero-based position, or the word count

  // "invalid word in phrase with index {}", "invalid number of words in
  // phrase: {}" or "invalid checksum".
  std::string to_string() const;
  friend bool operator==(const Bip39Error&, const Bip39Error&) = default;
};

struct ParsedMnemonic {
  core::SecretBytes phrase;   // the words, joined by single spaces
  core::SecretBytes entropy;  // 16 to 32 bytes
};

// Unicode NFKD of UTF-8 text, built in wiped memory only. Text that is not
// valid UTF-8 is returned as it is.
core::SecretBytes nfkd(std::string_view text);

// Parses an English phrase: normalised to NFKD, split at any white space;
// every word must be in the list, then the count must be 12, 15, 18, 21 or
// 24, then the checksum must match.
std::expected<ParsedMnemonic, Bip39Error> parse_english_mnemonic(std::string_view phrase);

// The English phrase of 16, 20, 24, 28 or 32 bytes of entropy.
core::SecretBytes english_mnemonic_from_entropy(std::span<const std::uint8_t> entropy);

// The 64-byte BIP-39 seed: PBKDF2-HMAC-SHA512 of the phrase, salted with
// "mnemonic" and the passphrase, both in NFKD, 2048 iterations.
core::Secret<64> bip39_seed(std::string_view phrase, std::string_view passphrase);

}  // namespace tavro::cdk
