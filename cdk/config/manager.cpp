/*
 * Builds and reads the CDK configuration. create_default_layer parses the embedded TOML defaults
 * into an in-memory layer, and create_default_manager stacks that layer under the user's
 * config.toml, found through default_config_dir. Each load resolves the layers into a flat map,
 * folds it back into a tree and converts the tree through JSON into the schema. get_rpc_url then
 * picks a URL from a loaded schema.
 */
#include "cdk/config/manager.hpp"

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "cdk/config/defaults.hpp"
#include "cdk/config/user_dirs.hpp"
#include "config/readers.hpp"
#include "config/value.hpp"

namespace tavro::cdk {

namespace {

using config::ConfigError;

// Whether the path's metadata can be read, following symbolic links; a file
// counts as well as a directory.
bool metadata_readable(const std::filesystem::path& path) {
  // Any error while reading the status makes the path count as unreadable.
  std::error_code error;
  return std::filesystem::status(path, error).type() != std::filesystem::file_type::not_found && !error;
}

}  // namespace

ConfigManager::ConfigManager(std::filesystem::path config_path, config::LayeredConfig config)
    : config_path_(std::move(config_path)),
      config_(std::make_shared<const config::LayeredConfig>(std::move(config))) {}

config::Result<config::ConfigLayer> ConfigManager::create_default_layer() {
  auto table = config::detail::read_toml(embedded_cdk_defaults());
  if (!table) {
    return std::unexpected(ConfigError(fmt::format("Failed to parse embedded CDK defaults: {}", table.error())));
  }
  auto root = config::ConfigValue::from_toml_value(*table);
  // A root that is not a table yields null here and the defaults are rejected.
  auto* members = root.as_object();
  if (members == nullptr) {
    return std::unexpected(ConfigError("CDK defaults must be a TOML table"));
  }
  return config::InMemoryLayer(config::ConfigLayerSource::defaults())
      .with_config_values(std::move(*members))
      .build();
}

config::Result<TavroCdkConfigurationSchema> ConfigManager::load() const {
  // Resolution runs on every call, with nothing cached between loads; the flat map is rebuilt as a
  // tree and turned into JSON because the schema reads only JSON values.
  const auto tree = config::ConfigValue::from_flat_map(config_->get_resolved_values());
  auto schema = TavroCdkConfigurationSchema::from_json(config::ConfigValue::to_json_value(tree));
  if (!schema) {
    return std::unexpected(ConfigError(
        fmt::format("Failed to deserialize configuration to schema type: {}", schema.error().message)));
  }
  return std::move(*schema);
}

config::Result<std::filesystem::path> ConfigUtils::default_config_dir() {
  const auto config_dir = user_config_dir();
  if (!config_dir) {
    return std::unexpected(ConfigError("Cannot determine config directory"));
  }
  const auto home_dir = user_home_dir();
  if (!home_dir) {
    return std::unexpected(ConfigError("Cannot determine home directory"));
  }
  auto preferred = *config_dir / "tavro";
  auto legacy = *home_dir / ".tavro";
  // The legacy directory wins only when it exists and the preferred one does not; when both exist,
  // or neither does, the preferred path is returned.
  if (metadata_readable(legacy) && !metadata_readable(preferred)) {
    return legacy;
  }
  return preferred;
}

config::Result<ConfigManager> ConfigUtils::create_default_manager() {
  auto dir = default_config_dir();
  if (!dir) {
    return std::unexpected(std::move(dir.error()));
  }
  auto config_path = *dir / "config.toml";
  auto defaults = ConfigManager::create_default_layer();
  if (!defaults) {
    return std::unexpected(std::move(defaults.error()));
  }
  // Not required, so a missing config.toml is no error; any error that build does report is passed
  // back.
  auto user_file = config::FileLayer(config_path)
                       .with_source(config::ConfigLayerSource::user_file(config_path))
                       .with_required(false)
                       .build();
  if (!user_file) {
    return std::unexpected(std::move(user_file.error()));
  }
  // Neither layer has a priority: the user's file, added last, is the stronger.
  auto layered = config::LayeredConfigBuilder()
                     .with_layer(std::move(*defaults))
                     .with_layer(std::move(*user_file))
                     .build();
  return ConfigManager(std::move(config_path), std::move(layered));
}

config::Result<std::string> ConfigUtils::get_rpc_url(const TavroCdkConfigurationSchema& schema,
                                                     std::optional<std::string_view> network) {
  if (!schema.cdk) {
    return std::unexpected(ConfigError("CDK configuration section is missing"));
  }
  // An explicit name wins over the schema's own network, whose enum text serves as the key; for
  // example, "devnet" reads rpc_urls["devnet"] even when localnet is configured.
  const std::string_view key = network ? *network : json::enum_text(schema.cdk->network);
  const auto found = schema.cdk->rpc_urls.find(key);
  if (found == schema.cdk->rpc_urls.end()) {
    return std::unexpected(ConfigError(fmt::format("No RPC URL configured for network: {}", key)));
  }
  return found->second;
}

}  // namespace tavro::cdk
