/*
 * Returns the kit's built-in TOML configuration, a constant compiled into the library, as a view
 * valid for the whole program.
 */
#include "cdk/config/defaults.hpp"

namespace tavro::cdk {

std::string_view embedded_cdk_defaults() noexcept {
  // A raw literal keeps the TOML's quotes and comments unescaped.
  static constexpr std::string_view kDefaults = R"toml(# Tavro CDK default configuration
# The kit's base default values; the user's config.toml is layered over them.

[cdk]
# Network
network = "localnet"

# Display settings
default_balance_unit = "tvr"
verbose_mode = false
output_format = "text"

# Wallet settings
# default_wallet is not set by default, so it reads as null (None in Python)

# RPC endpoint URLs by network
[cdk.rpc_urls]
localnet = "http://127.0.0.1:4104"

[cdk.wallet_defaults]
# Default wallet configurations will be added as needed, for example:
#
# [cdk.wallet_defaults.my_wallet]
# default_account_index = 0
)toml";
  return kDefaults;
}

}  // namespace tavro::cdk
