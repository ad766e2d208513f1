/*
 * Builds ProxySettings from any name lookup: first_set takes the first non-empty of a variable's
 * two spellings, proxy_settings_from adds the ALL_PROXY fallback, and
 * proxy_settings_from_environment feeds it std::getenv.
 */
#include "cdk/rpc/proxy.hpp"

#include <cstdlib>

namespace tavro::cdk::rpc {

namespace {

std::optional<std::string> first_set(const EnvironmentLookup& lookup, const char* upper,
                                     const char* lower) {
  for (const char* name : {upper, lower}) {
    if (auto value = lookup(name); value && !value->empty()) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

ProxySettings proxy_settings_from(const EnvironmentLookup& lookup) {
  // Mere presence counts: REQUEST_METHOD set to an empty string still gives empty settings.
  if (lookup("REQUEST_METHOD")) {
    return {};
  }
  const auto all = first_set(lookup, "ALL_PROXY", "all_proxy");
  ProxySettings settings;
  settings.http = first_set(lookup, "HTTP_PROXY", "http_proxy");
  if (!settings.http) {
    // With HTTP_PROXY unset, http_proxy empty and ALL_PROXY "p:1", http becomes "p:1".
    settings.http = all;
  }
  settings.https = first_set(lookup, "HTTPS_PROXY", "https_proxy");
  if (!settings.https) {
    settings.https = all;
  }
  settings.no_proxy = first_set(lookup, "NO_PROXY", "no_proxy");
  return settings;
}

ProxySettings proxy_settings_from_environment() {
  return proxy_settings_from([](const char* name) -> std::optional<std::string> {
    if (const char* value = std::getenv(name)) {
      return std::string(value);
    }
    return std::nullopt;
  });
}

}  // namespace tavro::cdk::rpc
