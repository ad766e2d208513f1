/*
 * Backs the Python PyConfig class and the network URL functions. Every URL lookup goes through
 * get_rpc_url_for_network, which builds the default configuration manager, loads its schema and
 * asks for the named network's URL, raising a TavroException if any of the three steps fails.
 * create_config and set_network look up the URL for the network they store, while from_dict copies
 * dict values as given and falls back to fixed defaults for missing keys. python_type binds the
 * constructor, methods, properties and repr to the free functions here.
 */
#include "py/config.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cdk/config/manager.hpp"
#include "py/toolkit/debug_text.hpp"
#include "py/tavro_exception.hpp"
#include "py/toolkit/toolkit.hpp"

namespace tavro::py {

namespace {

// What `from_dict` accepts: a dict or an instance of a dict subclass.
struct DictArg {
  // The dict exactly as passed; a subclass instance is not turned into a plain dict.
  Ref dict;
};

}  // namespace

template <>
struct FromPython<DictArg> {
  static DictArg convert(PyObject* object) {
    // PyDict_Check also accepts subclasses; any other object raises the conversion error naming
    // PyDict.
    if (!PyDict_Check(object)) {
      raise_cannot_convert(object, "PyDict");
    }
    return DictArg{Ref::borrow(object)};
  }
};

namespace {

// The local node as `from_dict` assumes it when no URL is given. Named by host
// name, unlike the loopback address of the configured localnet URL.
constexpr std::string_view kDefaultLocalNodeUrl = "http://localhost:4104";

// Defaults shared by create_config and from_dict.
constexpr std::string_view kDefaultNetwork = "localnet";
constexpr std::string_view kDefaultBalanceUnit = "TVR";

// Each named getter reads the configuration anew; list_available_networks is a fixed list and
// never consults it.
std::string url_function(std::string_view network) { return get_rpc_url_for_network(std::string(network)); }

std::string get_localnet_url() { return url_function("localnet"); }
std::string get_devnet_url() { return url_function("devnet"); }
std::string get_testnet_url() { return url_function("testnet"); }
std::string get_mainnet_url() { return url_function("mainnet"); }

std::vector<std::string> list_available_networks() { return {"localnet", "devnet", "testnet", "mainnet"}; }

// ---------------------------------------------------------------------------
// PyConfig

PyConfig create_config(std::optional<std::string> network) {
  PyConfig config;
  // With network None, "localnet" is used, and its URL must still resolve or construction raises.
  config.network = network ? std::move(*network) : std::string(kDefaultNetwork);
  config.rpc_url = get_rpc_url_for_network(config.network);
  config.default_balance_unit = kDefaultBalanceUnit;
  return config;
}

// The URL is looked up first, so that a failed call leaves the object as it
// was: a network is never stored beside another network's URL.
void set_network(PyConfig& config, std::string network) {
  std::string url = get_rpc_url_for_network(network);
  config.network = std::move(network);
  config.rpc_url = std::move(url);
}

void set_item(PyObject* dict, const char* key, Ref value) {
  check_status(PyDict_SetItemString(dict, key, value.get()));
}

Ref to_dict(const PyConfig& config) {
  // Keys go in this order, which is the order the dict iterates in.
  Ref dict = check(Ref::steal(PyDict_New()));
  set_item(dict.get(), "rpc_url", to_python(config.rpc_url));
  set_item(dict.get(), "network", to_python(config.network));
  set_item(dict.get(), "default_wallet", to_python(config.default_wallet));
  set_item(dict.get(), "default_balance_unit", to_python(config.default_balance_unit));
  set_item(dict.get(), "verbose_mode", to_python(config.verbose_mode));
  return dict;
}

// The value under `key`, held while it is converted, or nothing when absent.
Ref lookup(PyObject* dict, const char* key) {
  Ref name = check(Ref::steal(PyUnicode_FromString(key)));
  // NULL comes back both for a missing key and for a failed lookup; only a set Python error tells
  // them apart.
  PyObject* found = PyDict_GetItemWithError(dict, name.get());
  if (found == nullptr && PyErr_Occurred()) {
    throw ErrorAlreadySet{};
  }
  // An empty Ref stands for an absent key and tests false in value_or.
  return found == nullptr ? Ref() : Ref::borrow(found);
}

// The value under `key` converted as T (a TypeError naming no argument when
// it cannot be), or `absent` when the key is missing.
template <class T>
T value_or(PyObject* dict, const char* key, T absent) {
  Ref found = lookup(dict, key);
  return found ? FromPython<T>::convert(found.get()) : std::move(absent);
}

// Takes the values as given: no URL is looked up, even when the URL and the
// network disagree.
PyConfig from_dict(DictArg data) {
  PyObject* dict = data.dict.get();
  PyConfig config;
  config.rpc_url = value_or(dict, "rpc_url", std::string(kDefaultLocalNodeUrl));
  config.network = value_or(dict, "network", std::string(kDefaultNetwork));
  config.default_wallet = value_or(dict, "default_wallet", std::optional<std::string>());
  config.default_balance_unit = value_or(dict, "default_balance_unit", std::string(kDefaultBalanceUnit));
  config.verbose_mode = value_or(dict, "verbose_mode", false);
  return config;
}

std::string repr(const PyConfig& config) {
  // An absent wallet prints as None; a set one prints as Some(...) around debug_quoted's quoting.
  const std::string wallet =
      config.default_wallet ? "Some(" + debug_quoted(*config.default_wallet) + ")" : std::string("None");
  // verbose_mode is left out; network, URL and unit go between single quotes as they are, with no
  // escaping.
  return fmt::format("Config(network='{}', rpc_url='{}', wallet={}, unit='{}')", config.network, config.rpc_url,
                     wallet, config.default_balance_unit);
}

}  // namespace

std::string get_rpc_url_for_network(std::string network) {
  // The lambda's early returns carry each step's error out as one Result, so the single check
  // below raises for all three steps.
  auto url = [&]() -> config::Result<std::string> {
    // A fresh manager and load on every call, so the next lookup sees any change to the
    // configuration.
    auto manager = cdk::ConfigUtils::create_default_manager();
    if (!manager) {
      return std::unexpected(std::move(manager.error()));
    }
    auto schema = manager->load();
    if (!schema) {
      return std::unexpected(std::move(schema.error()));
    }
    // The schema decides which network names it knows; the name is passed through unchecked.
    return cdk::ConfigUtils::get_rpc_url(*schema, network);
  }();
  if (!url) {
    throw tavro_exception(url.error().to_string());
  }
  return std::move(*url);
}

// Each definition pairs the Python signature text with the C++ function it calls and a docstring.
const FunctionDef get_localnet_url_function =
    function<"get_localnet_url()", &get_localnet_url>("Get the localnet RPC endpoint URL");
const FunctionDef get_devnet_url_function =
    function<"get_devnet_url()", &get_devnet_url>("Get the devnet RPC endpoint URL");
const FunctionDef get_testnet_url_function =
    function<"get_testnet_url()", &get_testnet_url>("Get the testnet RPC endpoint URL");
const FunctionDef get_mainnet_url_function =
    function<"get_mainnet_url()", &get_mainnet_url>("Get the mainnet RPC endpoint URL");
const FunctionDef get_rpc_url_for_network_function =
    function<"get_rpc_url_for_network(network)", &get_rpc_url_for_network>("Helper functions for network management");
const FunctionDef list_available_networks_function =
    function<"list_available_networks()", &list_available_networks>("");

PyTypeObject* PyConfig::python_type() {
  // The builder lambda is handed to a function-local static cache, so the type is built on first
  // use.
  static TypeCache cache;
  return cache.get([] {
    // network has no setter and changes only through set_network, which keeps the URL in step;
    // rpc_url is assigned directly and can be set to disagree with network.
    return ClassBuilder<PyConfig>::constructible<"PyConfig(network=None)", &create_config>(
               "Simple configuration class for Python CDK")
        .method<"set_network($self, network)", &set_network>("Set the network and automatically update RPC URL")
        .method<"to_dict($self)", &to_dict>("Get a dictionary representation of the config")
        .static_method<"from_dict(data)", &from_dict>("Load config from a dictionary")
        .property<&PyConfig::rpc_url, [](PyConfig& config, std::string url) { config.rpc_url = std::move(url); }>(
            "rpc_url", "")
        .property<&PyConfig::network>("network", "")
        .property<&PyConfig::default_wallet,
                  [](PyConfig& config, std::optional<std::string> wallet) {
                    config.default_wallet = std::move(wallet);
                  }>("default_wallet", "")
        .property<&PyConfig::default_balance_unit,
                  [](PyConfig& config, std::string unit) { config.default_balance_unit = std::move(unit); }>(
            "default_balance_unit", "")
        .property<&PyConfig::verbose_mode, [](PyConfig& config, bool verbose) { config.verbose_mode = verbose; }>(
            "verbose_mode", "")
        .repr<&repr>()
        .build();
  });
}

}  // namespace tavro::py
