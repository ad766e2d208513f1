/*
 * Checks the CDK's layered configuration: the embedded defaults layer, the generated per-network
 * RPC URLs, and how the configuration directory is chosen from HOME and XDG_CONFIG_HOME. It also
 * checks how a user's config.toml is merged over the defaults and read into the typed schema.
 * Tests built on the UserDirs fixture point both variables at directories under a temporary
 * folder. `lookup` creates a new manager, loads the schema and resolves an RPC URL, returning
 * either the URL or the error's one-line text. The large URL table built on it pins down the merge
 * rules and the exact error messages.
 */
#include "cdk/config/manager.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/config/defaults.hpp"
#include "cdk/config/user_dirs.hpp"
#include "config/value.hpp"
#include "tests/cpp/config/support.hpp"

namespace {

using namespace tavro;
using cdk::ConfigManager;
using cdk::ConfigUtils;
using config_test::TempDir;
namespace fs = std::filesystem;

// The only URL in the embedded defaults layer, for localnet; it is also the generated localnet
// URL.
constexpr std::string_view kLoopbackUrl = "http://127.0.0.1:4104";

// Sets an environment variable (or removes it) for the scope, then restores it.
class ScopedEnv {
 public:
  // The old value is copied out before `set` runs, because the pointer `getenv` returns may not
  // stay valid once the variable changes. If the variable was unset, `old_` stays empty and the
  // destructor unsets it again rather than setting an empty string.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Held as a pointer, so the name must outlive the guard; every use here passes a string literal.
  const char* name_;
  std::optional<std::string> old_;
};

// Returns its argument once the directory exists, so members can be initialised with a created
// directory.
fs::path made(fs::path dir) {
  fs::create_directories(dir);
  return dir;
}

// A home directory and a configuration directory of their own, in a temporary folder.
class UserDirs : public ::testing::Test {
 protected:
  const fs::path& home() const { return home_; }
  const fs::path& xdg() const { return xdg_; }
  // The file `lookup` reads under the preferred directory; tests delete and rewrite it between
  // cases.
  fs::path config_file() const { return xdg() / "tavro" / "config.toml"; }

  void write_config(std::string_view text) const { write(config_file(), text); }

  static void write(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // The URL for `network`, or the error's one-line text, through a new manager.
  static std::string lookup(std::optional<std::string_view> network) {
    // A new manager on every call reads the file again, so a file written between calls is seen.
    auto manager = ConfigUtils::create_default_manager();
    if (!manager) {
      return manager.error().to_string();
    }
    auto schema = manager->load();
    if (!schema) {
      return schema.error().to_string();
    }
    auto url = ConfigUtils::get_rpc_url(*schema, network);
    return url ? *url : url.error().to_string();
  }

 private:
  // Declaration order matters. `root_` must exist before the directories under it are made. The
  // ScopedEnv members come last, so they are destroyed first and the environment is restored
  // before the temporary folder goes.
  TempDir root_;
  fs::path home_ = made(root_.path() / "home");
  fs::path xdg_ = made(root_.path() / "xdg");
  ScopedEnv home_env_{"HOME", home_.string()};
  ScopedEnv xdg_env_{"XDG_CONFIG_HOME", xdg_.string()};
};

// The embedded text is pinned at 24 newlines, so any edit to it must update this count. Its values
// must equal the JSON below exactly, and the layer carries the defaults source with no priority.
TEST(EmbeddedDefaults, AreTheKitsBaseSettings) {
  const std::string_view text = cdk::embedded_cdk_defaults();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 24);

  const auto layer = ConfigManager::create_default_layer();
  ASSERT_TRUE(layer) << layer.error().chain();
  EXPECT_EQ(layer->source, config::ConfigLayerSource::defaults());
  EXPECT_EQ(layer->priority, std::nullopt);
  EXPECT_EQ(config::ConfigValue::to_json_value(config::ConfigValue::object(layer->values)),
            nlohmann::ordered_json::parse(R"({"cdk": {
                "default_balance_unit": "tvr", "network": "localnet", "output_format": "text",
                "rpc_urls": {"localnet": "http://127.0.0.1:4104"}, "verbose_mode": false,
                "wallet_defaults": {}}})"));
}

TEST(GeneratedRpcUrls, ShareOneRemoteNodeOnPort4100) {
  const auto urls = cdk::defaults::tavro_cdk_configuration_schema_cdk_rpc_urls();
  ASSERT_EQ(urls.size(), 4u);
  EXPECT_EQ(urls.at("localnet"), kLoopbackUrl);
  const std::string& remote = urls.at("devnet");
  EXPECT_TRUE(remote.starts_with("http://") && remote.ends_with(":4100")) << remote;
  EXPECT_EQ(remote.find('/', 7), std::string::npos) << remote;
  EXPECT_EQ(urls.at("testnet"), remote);
  EXPECT_EQ(urls.at("mainnet"), remote);
}

// The preferred directory wins whenever it exists, even as a plain file. The legacy `~/.tavro` is
// chosen only when it exists and the preferred one does not. With neither present, the preferred
// path is returned.
TEST_F(UserDirs, ConfigDirectoryPrefersTavroUnderTheConfigDirectory) {
  const fs::path preferred = xdg() / "tavro";
  const fs::path legacy = home() / ".tavro";
  EXPECT_EQ(ConfigUtils::default_config_dir().value(), preferred);  // neither exists
  write(legacy / "config.toml", "");
  EXPECT_EQ(ConfigUtils::default_config_dir().value(), legacy);
  fs::create_directories(preferred);
  EXPECT_EQ(ConfigUtils::default_config_dir().value(), preferred);
  fs::remove(preferred);
  write(preferred, "");  // a file counts as well as a directory
  EXPECT_EQ(ConfigUtils::default_config_dir().value(), preferred);
  // Nothing is created on the way.
  fs::remove(preferred);
  ASSERT_TRUE(ConfigUtils::default_config_dir());
  EXPECT_FALSE(fs::exists(preferred));
}

// Each ScopedEnv change below is visible on the next call and undone when its guard is destroyed.
TEST_F(UserDirs, DirectoriesFollowTheEnvironmentOnEveryCall) {
  EXPECT_EQ(cdk::user_config_dir(), xdg());
  {
    // The XDG rules ignore a relative path.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir");
    EXPECT_EQ(cdk::user_config_dir(), home() / ".config");
    ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    // With XDG_CONFIG_HOME unset, the base falls back to `~/.config`. The preferred `tavro` path
    // under it is returned even though it does not exist.
    EXPECT_EQ(ConfigUtils::default_config_dir().value(), home() / ".config" / "tavro");
    // An empty HOME is unset: the user database answers.
    ScopedEnv empty_home("HOME", "");
    // The expected home comes from the same user database, looked up for the current user id.
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(cdk::user_home_dir(), fs::path(entry->pw_dir));
  }
  // The guards unwind in reverse. HOME comes back first, then `unset` restores "relative/dir",
  // then `relative` restores the fixture's path.
  EXPECT_EQ(cdk::user_home_dir(), home());
}

// Each case starts with no file, writes `config` if it is non-empty, and resolves `network`.
// Network names are case-sensitive. A user's `rpc_urls` entries are added to the defaults' table
// key by key. A wrong type anywhere in the schema fails with the deserialize prefix followed by
// the reader's exact message. `final = true` drops the embedded layer, so the generated URLs fill
// `rpc_urls` only if the file leaves it out.
TEST_F(UserDirs, UrlLookups) {
  struct Case {
    std::string_view config;  // no file when empty
    std::optional<std::string_view> network;
    std::string expected;
  };
  // Prefix put before any reader message when the merged values do not fit the schema.
  const std::string deserialize = "Failed to deserialize configuration to schema type: ";
  // All three remote networks share this URL, so `mainnet` stands for any of them.
  const std::string remote = cdk::defaults::tavro_cdk_configuration_schema_cdk_rpc_urls().at("mainnet");
  const Case cases[] = {
      {"", "localnet", std::string(kLoopbackUrl)},
      {"", std::nullopt, std::string(kLoopbackUrl)},
      {"", "devnet", "No RPC URL configured for network: devnet"},
      {"", "mainnet", "No RPC URL configured for network: mainnet"},
      {"", "Localnet", "No RPC URL configured for network: Localnet"},
      // The user's file adds to the defaults' URLs and overrides them.
      {"[cdk.rpc_urls]\ndevnet = \"http://d:1\"\n", "devnet", "http://d:1"},
      {"[cdk.rpc_urls]\ndevnet = \"http://d:1\"\n", "localnet", std::string(kLoopbackUrl)},
      {"[cdk.rpc_urls]\nlocalnet = \"http://l:2\"\n", "localnet", "http://l:2"},
      {"[cdk.rpc_urls]\ncustom = \"http://c:3\"\n", "custom", "http://c:3"},
      // Without a name, the configured network decides.
      {"[cdk]\nnetwork = \"devnet\"\n[cdk.rpc_urls]\ndevnet = \"http://d:1\"\n", std::nullopt,
       "http://d:1"},
      {"[cdk]\nnetwork = \"testnet\"\n", std::nullopt, "No RPC URL configured for network: testnet"},
      // Enumeration texts are exact.
      {"[cdk]\nnetwork = \"Localnet\"\n", "localnet",
       deserialize + "unknown variant `Localnet`, expected one of `mainnet`, `testnet`, `devnet`, `localnet`"},
      {"[cdk]\ndefault_balance_unit = \"TVR\"\n", "localnet",
       deserialize + "unknown variant `TVR`, expected `tvr` or `nubrel`"},
      {"[cdk]\noutput_format = { json = 1 }\n", "localnet", deserialize + "invalid type: integer `1`, expected unit"},
      {"[cdk]\nverbose_mode = \"yes\"\n", "localnet",
       deserialize + "invalid type: string \"yes\", expected a boolean"},
      {"[cdk]\ndefault_wallet = 7\n", "localnet", deserialize + "invalid type: integer `7`, expected a string"},
      {"[cdk]\nrpc_urls = \"http://x\"\n", "localnet",
       deserialize + "invalid type: string \"http://x\", expected a map"},
      {"[cdk.rpc_urls]\ndevnet = 5\n", "devnet", deserialize + "invalid type: integer `5`, expected a string"},
      // A section given as an array of its members in order; the rest take
      // their defaults, the generated URLs among them.
      {"cdk = [\"nubrel\"]\n", "mainnet", remote},
      {"cdk = 5\n", "localnet", deserialize + "invalid type: integer `5`, expected struct TavroCdkConfigurationSchemaCdk"},
      // Wallet defaults: the index is unsigned, and nothing else is allowed.
      {"[cdk.wallet_defaults.main]\ndefault_account_index = -1\n", "localnet",
       deserialize + "invalid value: integer `-1`, expected u64"},
      {"[cdk.wallet_defaults.main]\ndefault_account_index = 1\nextra = 2\n", "localnet",
       deserialize + "unknown field `extra`, expected `default_account_index`"},
      {"[cdk.wallet_defaults]\nmain = [1, 2]\n", "localnet",
       deserialize + "invalid length 2, expected fewer elements in array"},
      {"[cdk.wallet_defaults.main]\n", "localnet", std::string(kLoopbackUrl)},
      {"[cdk.wallet_defaults]\nmain = []\n", "localnet", std::string(kLoopbackUrl)},
      // A final file cuts off the defaults: the generated URLs fill in.
      {"final = true\n[cdk]\nnetwork = \"devnet\"\n", "devnet", remote},
      {"final = true\n[cdk]\nnetwork = \"devnet\"\n", "mainnet", remote},
      {"final = true\n[cdk]\nnetwork = \"devnet\"\n", "localnet", std::string(kLoopbackUrl)},
      {"final = true\n[cdk]\nnetwork = \"devnet\"\n", "custom", "No RPC URL configured for network: custom"},
      {"final = true\n[cdk.rpc_urls]\ndevnet = \"http://d:1\"\n", "mainnet",
       "No RPC URL configured for network: mainnet"},
      {"final = true\n", "localnet", "CDK configuration section is missing"},
      {"final = true\n[cdk]\n", "localnet", "CDK configuration section is missing"},
      // Anything but the boolean true leaves the defaults in place.
      {"final = \"true\"\n", "localnet", std::string(kLoopbackUrl)},
      // A stronger text where the defaults have a table replaces the table.
      {"[cdk]\nrpc_urls = 5\n", "localnet", deserialize + "invalid type: integer `5`, expected a map"},
  };
  // The file is removed first, so an empty case runs on the defaults and not on the previous
  // case's file.
  for (const auto& c : cases) {
    fs::remove(config_file());
    if (!c.config.empty()) {
      write_config(c.config);
    }
    EXPECT_EQ(lookup(c.network), c.expected) << c.config << "network: " << c.network.value_or("(none)");
  }
}

TEST_F(UserDirs, AnUnreadableFileFailsWithTheFileLayersMessage) {
  // The unclosed table header makes the file invalid TOML. `create_default_manager` already fails,
  // and its message names only the path.
  write_config("[cdk\nnetwork = 1\n");
  EXPECT_EQ(lookup("localnet"), "Failed to parse TOML config file: " + config_file().string());
  auto manager = ConfigUtils::create_default_manager();
  ASSERT_FALSE(manager);
  EXPECT_EQ(manager.error().causes().size(), 1u);  // the reader's details stay behind the message

  fs::remove(config_file());
  // A directory where the file should be fails on reading, giving the read message instead of the
  // parse message.
  fs::create_directories(config_file());
  EXPECT_EQ(lookup("localnet"), "Failed to read config file: " + config_file().string());
}

TEST_F(UserDirs, TheLegacyDirectoryIsReadWhenItIsTheOnlyOne) {
  // Only the legacy directory exists at first, so its file supplies devnet.
  write(home() / ".tavro" / "config.toml", "[cdk.rpc_urls]\ndevnet = \"http://legacy:1\"\n");
  EXPECT_EQ(lookup("devnet"), "http://legacy:1");
  // Writing this file creates the preferred directory, so `default_config_dir` switches to it and
  // its URL is used.
  write_config("[cdk.rpc_urls]\ndevnet = \"http://current:1\"\n");
  EXPECT_EQ(lookup("devnet"), "http://current:1");
}

TEST_F(UserDirs, TheManagerReadsTheFileOnceAndLoadsTheWholeSchema) {
  write_config(R"(
[cdk]
network = "testnet"
default_balance_unit = "nubrel"
default_wallet = "main"
output_format = "json"
verbose_mode = true
[cdk.wallet_defaults]
main = { default_account_index = 3 }
spare = []
)");
  // `spare = []` is the array form with no members, so its index takes the default 0. `rpc_urls`
  // keeps just the defaults' localnet entry, because the file does not set it.
  auto manager = ConfigUtils::create_default_manager();
  ASSERT_TRUE(manager) << manager.error().chain();
  EXPECT_EQ(manager->config_path(), config_file());
  // Removed before `load`, so the values below can only come from what the manager read when it
  // was created.
  fs::remove(config_file());

  const auto schema = manager->load();
  ASSERT_TRUE(schema) << schema.error().chain();
  ASSERT_TRUE(schema->cdk);
  const auto& cdk = *schema->cdk;
  EXPECT_EQ(cdk.network, cdk::TavroCdkConfigurationSchemaCdkNetwork::Testnet);
  EXPECT_EQ(cdk.default_balance_unit, cdk::TavroCdkConfigurationSchemaCdkDefaultBalanceUnit::Nubrel);
  EXPECT_EQ(cdk.default_wallet, "main");
  EXPECT_EQ(cdk.output_format, cdk::TavroCdkConfigurationSchemaCdkOutputFormat::Json);
  EXPECT_TRUE(cdk.verbose_mode);
  EXPECT_EQ(cdk.rpc_urls, (cdk::RpcUrlMap{{"localnet", std::string(kLoopbackUrl)}}));
  ASSERT_EQ(cdk.wallet_defaults.size(), 2u);
  EXPECT_EQ(cdk.wallet_defaults.at("main").default_account_index, 3u);
  EXPECT_EQ(cdk.wallet_defaults.at("spare").default_account_index, 0u);
  // A second `load` must give the same schema.
  EXPECT_EQ(manager->load(), schema);
}

// Reads the schema directly from JSON, without files or layers. Absent members take their defaults
// in either form, and a null `cdk` is accepted. An eight-element `cdk` array fails because the
// section has only seven members.
TEST(ConfigSchema, ReadsTheArrayFormAndFillsTrailingDefaults) {
  using Schema = cdk::TavroCdkConfigurationSchema;
  const auto read = [](std::string_view text) {
    const auto result = Schema::from_json(nlohmann::ordered_json::parse(text));
    return result ? std::string("ok") : result.error().message;
  };
  EXPECT_EQ(read("{}"), "ok");
  EXPECT_EQ(read("[]"), "ok");
  EXPECT_EQ(read(R"({"cdk": null})"), "ok");
  EXPECT_EQ(read(R"([["nubrel", null, "devnet"]])"), "ok");
  EXPECT_EQ(read(R"([["tvr", null, "devnet", "text", {}, false, {}, 1]])"),
            "invalid length 8, expected fewer elements in array");
  EXPECT_EQ(read("5"), "invalid type: integer `5`, expected struct TavroCdkConfigurationSchema");
  EXPECT_EQ(read(R"({"cdk": {"wallet_defaults": {"w": 1}}})"),
            "invalid type: integer `1`, expected struct TavroCdkConfigurationSchemaCdkWalletDefaultsValue");
  EXPECT_EQ(read(R"({"cdk": {"wallet_defaults": {"w": {"default_account_index": null}}}})"),
            "invalid type: unit value, expected u64");
  EXPECT_EQ(read(R"({"cdk": {"network": 1}})"), "invalid type: integer `1`, expected string or map");

  // The three elements fill the section's first three members in order and the rest take defaults.
  // `rpc_urls` is therefore the whole generated table, and verbose mode is off.
  const auto schema = Schema::from_json(nlohmann::ordered_json::parse(R"([["nubrel", null, "devnet"]])"));
  ASSERT_TRUE(schema && schema->cdk);
  EXPECT_EQ(schema->cdk->network, cdk::TavroCdkConfigurationSchemaCdkNetwork::Devnet);
  EXPECT_EQ(schema->cdk->rpc_urls, cdk::defaults::tavro_cdk_configuration_schema_cdk_rpc_urls());
  EXPECT_FALSE(schema->cdk->verbose_mode);
}

}  // namespace
