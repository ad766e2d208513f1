#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "cdk/error.hpp"
#include "cdk/threshold_encryption.hpp"
#include "core/secret.hpp"

// The threshold encryption with its random values passed in, so that tests can
// check the payload against an independent computation. Not for other callers:
// reusing an ephemeral scalar or nonce gives the secret away.
namespace tavro::cdk::detail {

struct ThresholdEphemeral {
  core::Secret<32> scalar;  // r, reduced modulo the group order, not zero
  std::array<std::uint8_t, 12> nonce{};
};

// The same checks, in the same order, as encrypt_secret_bytes_with_epoch.
Result<EncryptedSecret> encrypt_secret_with(std::span<const std::uint8_t> secret,
                                            const sdk::Pubkey& creator_pubkey, std::uint64_t epoch,
                                            std::span<const std::uint8_t, 32> threshold_key,
                                            const ThresholdEphemeral& ephemeral);

}  // namespace tavro::cdk::detail
