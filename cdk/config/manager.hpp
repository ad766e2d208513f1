#pragma once

// The CDK's configuration: the embedded defaults under the user's
// config.toml, resolved leaf by leaf and read into the schema records.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cdk/config/schema.hpp"
#include "config/builder.hpp"
#include "config/error.hpp"
#include "config/layers.hpp"

namespace tavro::cdk {

class ConfigManager {
 public:
  ConfigManager(std::filesystem::path config_path, config::LayeredConfig config);

  // The embedded defaults as a layer of source Defaults, without a priority.
  static config::Result<config::ConfigLayer> create_default_layer();

  // Resolves the layers anew and reads the result into the schema.
  config::Result<TavroCdkConfigurationSchema> load() const;

  // The user's configuration file, whether it exists or not.
  const std::filesystem::path& config_path() const noexcept { return config_path_; }

 private:
  std::filesystem::path config_path_;
  // Built once and never changed, so copies of the manager share it and
  // readers need no lock.
  std::shared_ptr<const config::LayeredConfig> config_;
};

class ConfigUtils {
 public:
  ConfigUtils() = delete;

  // "tavro" under the user's configuration directory, unless only ".tavro"
  // under the home directory exists. Both directories must be known; the
  // environment is read on every call and nothing is created.
  static config::Result<std::filesystem::path> default_config_dir();

  // The defaults under config.toml of the configuration directory, read once
  // here; a missing file adds nothing.
  static config::Result<ConfigManager> create_default_manager();

  // The URL configured for `network`, or for the configuration's own network
  // when none is given. Any name may be configured, not only the four networks.
  static config::Result<std::string> get_rpc_url(const TavroCdkConfigurationSchema& schema,
                                                 std::optional<std::string_view> network);
};

}  // namespace tavro::cdk
