// Mnemonic phrases from users: parsing never fails badly, and a parsed
// phrase is the phrase of its entropy. The seed derivation (PBKDF2) is left
// out: it is slow and takes any bytes.

#include <algorithm>

#include "cdk/mnemonic.hpp"
#include "cdk/mnemonic/bip39.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  const auto text = fuzz::as_text(data, size);
  const auto parsed = cdk::parse_english_mnemonic(text);
  fuzz::require(parsed.has_value() == cdk::validate_mnemonic(text), "validation disagrees with parsing");
  if (parsed) {
    const auto size_ok = parsed->entropy.size() >= 16 && parsed->entropy.size() <= 32 &&
                         parsed->entropy.size() % 4 == 0;
    fuzz::require(size_ok, "entropy of an impossible length");
    const auto phrase = cdk::english_mnemonic_from_entropy(parsed->entropy.span());
    fuzz::require(phrase == parsed->phrase, "entropy gives another phrase");
  }
  return 0;
}
