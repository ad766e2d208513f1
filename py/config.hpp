#pragma once

// The network URL functions and PyConfig, a small record of client settings
// that Python code creates, changes and converts to and from dicts.

#include <Python.h>

#include <optional>
#include <string>

#include "py/toolkit/function.hpp"

namespace tavro::py {

extern const FunctionDef get_localnet_url_function;
extern const FunctionDef get_devnet_url_function;
extern const FunctionDef get_testnet_url_function;
extern const FunctionDef get_mainnet_url_function;
extern const FunctionDef get_rpc_url_for_network_function;
extern const FunctionDef list_available_networks_function;

// The URL configured for `network` (any name, not only the four networks),
// read from the configuration anew on every call. A failure is raised as
// TavroException with the configuration error's one-line text.
std::string get_rpc_url_for_network(std::string network);

// Plain values copied in and out; only the URL lookup reads the configuration.
struct PyConfig {
  std::string rpc_url;
  std::string network;
  std::string default_balance_unit;
  std::optional<std::string> default_wallet;
  bool verbose_mode = false;

  static PyTypeObject* python_type();
};

}  // namespace tavro::py
