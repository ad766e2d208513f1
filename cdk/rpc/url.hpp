#pragma once

// The URLs the HTTP client requests: parsed and checked before anything is
// sent, and shown in logs and error texts with any password hidden.

#include <expected>
#include <string>
#include <string_view>

namespace tavro::cdk::rpc {

// A URL ready to be requested: parsed, with an http or https scheme and a host.
struct PreparedUrl {
  std::string url;      // what is requested
  std::string display;  // for error texts: normalised, any password shown as "***"
  std::string scheme;   // "http" or "https"
};

// Parses a URL text as the client requests it: "builder error" when it does
// not parse, "builder error for url (...)" when it has no host or a scheme
// other than http and https.
std::expected<PreparedUrl, std::string> prepare_url(std::string_view text);

// `text` with the password of a URL's user information shown as "***"; any
// other text is returned as it is. The one way every text of the client
// shows a URL, whether or not it parses (the rule is beside its definition).
std::string redact_url_password(std::string_view text);

// "{kind} for url ({url})": the form of the HTTP client's errors that name
// the URL; `url` is a display form, never one that shows a password.
std::string error_for_url(std::string_view kind, std::string_view url);

// libcurl's global state, set up once for the process before its first use.
// Panics with "Failed to build HTTP client: ..." when libcurl cannot start.
void initialise_curl();

}  // namespace tavro::cdk::rpc
