#include "cdk/config/schema.hpp"

#include <string_view>

namespace tavro::cdk {

namespace {

// The remote node's host is a setting of the build (the CMake cache variable
// TAVRO_REMOTE_NODE_HOST, checked there to be a plain host name or address).
#ifndef TAVRO_REMOTE_NODE_HOST
#error "TAVRO_REMOTE_NODE_HOST must be defined by the build"
#endif
constexpr std::string_view kLocalNodeUrl = "http://127.0.0.1:4104";
constexpr std::string_view kRemoteNodeHost = TAVRO_REMOTE_NODE_HOST;

}  // namespace

namespace defaults {

RpcUrlMap tavro_cdk_configuration_schema_cdk_rpc_urls() {
  const std::string remote = "http://" + std::string(kRemoteNodeHost) + ":4100";
  return RpcUrlMap{
      {"localnet", std::string(kLocalNodeUrl)},
      {"devnet", remote},
      {"testnet", remote},
      {"mainnet", remote},
  };
}

}  // namespace defaults

json::Result<TavroCdkConfigurationSchema> TavroCdkConfigurationSchema::from_json(const json::Value& value) {
  return json::from_json<TavroCdkConfigurationSchema>(value);
}

}  // namespace tavro::cdk
