// Derivation path texts (given by Python callers and stored in keyring
// files): a parsed path prints as text that parses back to it.

#include "cdk/mnemonic.hpp"
#include "cdk/mnemonic/derivation_path.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  const auto path = cdk::DerivationPath::parse(fuzz::as_text(data, size));
  if (!path) {
    return 0;
  }
  const auto again = cdk::DerivationPath::parse(path->to_string());
  fuzz::require(again && *again == *path, "printed path parses to another path");
  if (const auto valid = cdk::validate_path(path)) {
    fuzz::require(valid->levels().size() == 4, "a valid path without four levels");
  }
  return 0;
}
