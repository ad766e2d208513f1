// The 64-byte key pair form (secret, then public key), as key files and
// Python callers give it: loaded only when its public half is the one the
// secret derives, and written back byte for byte.

#include <algorithm>

#include "fuzz/fuzz_support.hpp"
#include "sdk/keypair.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  const auto bytes = fuzz::as_bytes(data, size);
  const auto loaded = sdk::Keypair::from_bytes(bytes);
  if (size != sdk::Keypair::kBytesSize) {
    fuzz::require(!loaded, "a form of the wrong length was loaded");
    return 0;
  }
  const auto derived = sdk::Keypair::from_seed(bytes.first<sdk::Keypair::kSeedSize>());
  const auto form = derived.to_bytes();
  const bool matches = std::ranges::equal(form.span(), bytes);
  fuzz::require(loaded.has_value() == matches, "loading disagrees with the derived pair");
  if (loaded) {
    fuzz::require(loaded->pubkey() == derived.pubkey() && loaded->to_bytes() == form,
                  "a loaded pair writes other bytes");
  }
  return 0;
}
