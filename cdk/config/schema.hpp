#pragma once

// The records that the resolved CDK configuration is read into. Every member
// has a default, so a configuration names only what it changes; an unknown
// member is passed over, except in a wallet's defaults, which refuse it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace tavro::cdk {

enum class TavroCdkConfigurationSchemaCdkDefaultBalanceUnit : std::uint8_t { Tvr, Nubrel };
constexpr std::array<std::string_view, 2> json_enum_texts(TavroCdkConfigurationSchemaCdkDefaultBalanceUnit) {
  return {"tvr", "nubrel"};
}

enum class TavroCdkConfigurationSchemaCdkNetwork : std::uint8_t { Mainnet, Testnet, Devnet, Localnet };
constexpr std::array<std::string_view, 4> json_enum_texts(TavroCdkConfigurationSchemaCdkNetwork) {
  return {"mainnet", "testnet", "devnet", "localnet"};
}

enum class TavroCdkConfigurationSchemaCdkOutputFormat : std::uint8_t { Text, Json };
constexpr std::array<std::string_view, 2> json_enum_texts(TavroCdkConfigurationSchemaCdkOutputFormat) {
  return {"text", "json"};
}

// Network name to node URL.
using RpcUrlMap = std::map<std::string, std::string, std::less<>>;

namespace defaults {
// Used only when a configuration has a cdk section but names no URL at all:
// the local node, and one remote node shared by devnet, testnet and mainnet.
RpcUrlMap tavro_cdk_configuration_schema_cdk_rpc_urls();
}  // namespace defaults

struct TavroCdkConfigurationSchemaCdkWalletDefaultsValue {
  std::uint64_t default_account_index = 0;

  static constexpr json::RecordInfo json_record{"TavroCdkConfigurationSchemaCdkWalletDefaultsValue",
                                                json::NullWord::UnitValue, json::refuse_unknown_keys};
  static constexpr auto json_fields = std::tuple{
      json::field("default_account_index", &TavroCdkConfigurationSchemaCdkWalletDefaultsValue::default_account_index,
                  json::defaulted),
  };
  friend bool operator==(const TavroCdkConfigurationSchemaCdkWalletDefaultsValue&,
                         const TavroCdkConfigurationSchemaCdkWalletDefaultsValue&) = default;
};

struct TavroCdkConfigurationSchemaCdk {
  using Self = TavroCdkConfigurationSchemaCdk;

  TavroCdkConfigurationSchemaCdkDefaultBalanceUnit default_balance_unit =
      TavroCdkConfigurationSchemaCdkDefaultBalanceUnit::Tvr;
  std::optional<std::string> default_wallet;
  TavroCdkConfigurationSchemaCdkNetwork network = TavroCdkConfigurationSchemaCdkNetwork::Localnet;
  TavroCdkConfigurationSchemaCdkOutputFormat output_format = TavroCdkConfigurationSchemaCdkOutputFormat::Text;
  RpcUrlMap rpc_urls = defaults::tavro_cdk_configuration_schema_cdk_rpc_urls();
  bool verbose_mode = false;
  std::map<std::string, TavroCdkConfigurationSchemaCdkWalletDefaultsValue, std::less<>> wallet_defaults;

  static constexpr json::RecordInfo json_record{"TavroCdkConfigurationSchemaCdk"};
  static constexpr auto json_fields = std::tuple{
      json::field("default_balance_unit", &Self::default_balance_unit, json::defaulted),
      json::field("default_wallet", &Self::default_wallet, json::defaulted_optional),
      json::field("network", &Self::network, json::defaulted),
      json::field("output_format", &Self::output_format, json::defaulted),
      json::field("rpc_urls", &Self::rpc_urls, json::defaulted),
      json::field("verbose_mode", &Self::verbose_mode, json::defaulted),
      json::field("wallet_defaults", &Self::wallet_defaults, json::defaulted),
  };
  friend bool operator==(const Self&, const Self&) = default;
};

struct TavroCdkConfigurationSchema {
  std::optional<TavroCdkConfigurationSchemaCdk> cdk;

  static constexpr json::RecordInfo json_record{"TavroCdkConfigurationSchema"};
  static constexpr auto json_fields = std::tuple{
      json::field("cdk", &TavroCdkConfigurationSchema::cdk, json::defaulted_optional),
  };
  friend bool operator==(const TavroCdkConfigurationSchema&, const TavroCdkConfigurationSchema&) = default;

  // Object or array form; the error is the reader's text.
  static json::Result<TavroCdkConfigurationSchema> from_json(const json::Value& value);
};

}  // namespace tavro::cdk
