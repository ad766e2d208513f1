/*
 * Builds a ledger Keypair from a keyring by writing the keyring's secret bytes, followed by its
 * public key bytes, into one secret buffer and parsing that combined form.
 */
#include "cdk/utils.hpp"

#include <algorithm>

#include "core/diagnostics.hpp"

namespace tavro::cdk {

Result<sdk::Keypair> convert_keyring_to_keypair(const Keyring& keyring) {
  namespace diag = core::diag;
  constexpr std::string_view kTarget = "tavro_cdk::utils";

  const auto secret = keyring.keypair_bytes();
  diag::event(diag::Level::Debug, kTarget, "Converting keyring keypair to ledger Keypair",
              {{"keypair_length", std::to_string(secret.size())}});

  // The secret fills the start of the buffer, and the public key is placed right after it at
  // offset secret.size().
  core::Secret<sdk::Keypair::kBytesSize> bytes;
  std::copy_n(secret.data(), secret.size(), bytes.data());
  const auto& public_key = keyring.pubkey().bytes();
  std::copy(public_key.begin(), public_key.end(), bytes.data() + secret.size());

  // from_bytes checks the combined form; if it fails, its error text is kept in the invalid_input
  // message.
  auto keypair = sdk::Keypair::from_bytes(bytes.span());
  if (!keypair) {
    return fail(TavroError::invalid_input(
        "Failed to create Keypair from 64-byte (32 secret + 32 public) form: " +
        keypair.error().to_string()));
  }
  diag::event(diag::Level::Debug, kTarget, "Successfully converted keyring keypair",
              {{"tavro_s_pubkey", keypair->pubkey().to_string()}});
  return std::move(*keypair);
}

}  // namespace tavro::cdk
