#pragma once

#include "cdk/error.hpp"
#include "cdk/keyring/keyring.hpp"
#include "sdk/keypair.hpp"

namespace tavro::cdk {

// The keyring's active pair as a ledger key pair, for code that signs through
// the ledger's own transaction types.
Result<sdk::Keypair> convert_keyring_to_keypair(const Keyring& keyring);

}  // namespace tavro::cdk
