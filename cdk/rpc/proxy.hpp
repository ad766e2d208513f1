#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::cdk::rpc {

// The proxies an HTTP client uses, read once from the environment when the
// client is built. libcurl's own lookup cannot serve here: it ignores the
// upper-case HTTP_PROXY, reads https_proxy before HTTPS_PROXY, and would let
// a CGI request's "Proxy:" header (HTTP_PROXY) pick our proxy.
struct ProxySettings {
  std::optional<std::string> http;      // for http:// URLs
  std::optional<std::string> https;     // for https:// URLs
  std::optional<std::string> no_proxy;  // comma-separated hosts that bypass both

  // The proxy for a URL of `scheme` ("http" or "https"), if any.
  const std::optional<std::string>& for_scheme(std::string_view scheme) const noexcept {
    return scheme == "https" ? https : http;
  }
  friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

// A variable's value, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Each name is read upper case first, then lower case; an empty value counts
// as unset. A scheme's own variable wins over ALL_PROXY. When REQUEST_METHOD
// is set (the process serves a CGI request, whose headers arrive as HTTP_*
// variables) no variable is trusted and no proxy is used.
ProxySettings proxy_settings_from(const EnvironmentLookup& lookup);

// proxy_settings_from over the process environment.
ProxySettings proxy_settings_from_environment();

}  // namespace tavro::cdk::rpc
