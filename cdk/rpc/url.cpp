#include "cdk/rpc/url.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

#include "core/panic.hpp"

namespace tavro::cdk::rpc {

namespace {

constexpr std::string_view kBuilderError = "builder error";

struct UrlHandle {
  CURLU* handle = curl_url();
  ~UrlHandle() { curl_url_cleanup(handle); }
  std::optional<std::string> get(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) {
      return std::nullopt;
    }
    std::string out(text);
    curl_free(text);
    return out;
  }
};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A URL scheme: a letter, then letters, digits, "+", "-" or ".".
bool is_scheme(std::string_view text) {
  return !text.empty() && is_letter(text.front()) && std::all_of(text.begin(), text.end(), [](char c) {
    return is_letter(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
  });
}

// Whether `text` reads as a host with an optional port: a name without ":"
// or "@", or a bracketed IPv6 literal, then nothing or ":" and digits.
bool is_host_and_port(std::string_view text) {
  std::size_t host_end = 0;
  if (text.starts_with('[')) {
    host_end = text.find(']');
    if (host_end == std::string_view::npos) {
      return false;
    }
    ++host_end;
  } else {
    host_end = std::min(text.find_first_of(":@"), text.size());
  }
  const std::string_view port = text.substr(host_end);
  return port.empty() || (port.front() == ':' && std::all_of(port.begin() + 1, port.end(), is_digit));
}

}  // namespace

// The texts shown are what users type, not only well-formed URLs, and a
// password must not leak from a text that libcurl would refuse. So:
// - The authority starts after "scheme://", or at the start of a text that
//   has none ("user:secret@host:80/path": a URL typed without its scheme).
// - Without an "@" after that start there is no user information.
// - When a "/", "?" or "#" comes before the first "@" and the text up to
//   it reads as a host with an optional port ("host:8899/a@b",
//   "[::1]:80/a@b"), that "@" is in the path, query or fragment: there is
//   no user information. A text that reads both ways ("u:12/34@host") is
//   read so.
// - Otherwise the user information ends at the first "@" that is followed,
//   up to the next "/", "?" or "#", by a host with an optional port. So a
//   password may hold "@", ":", and unencoded "/", "?" or "#"
//   ("u:p@ss@host", "u:se/cret@host/", "u:p@ss:w/rd@[::1]:80"), and is
//   hidden whole; for a well-formed URL this is the last "@" of its
//   authority, as in RFC 3986.
// - When no "@" is followed by a host (the text is no URL), it ends at the
//   last "@" before the first "/", "?" or "#" after the first "@".
// - The password is what follows the first ":" of the user information. A
//   user name alone, or with an empty password, is shown as it is.
// Each character is looked at a bounded number of times: the text may be
// long and is shown on every call when tracing.
std::string redact_url_password(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  std::size_t start = 0;
  if (const std::size_t scheme_end = text.find("://"); scheme_end != npos && is_scheme(text.substr(0, scheme_end))) {
    start = scheme_end + 3;
  }
  const std::size_t first_at = text.find('@', start);
  if (first_at == npos) {
    return std::string(text);
  }
  const std::size_t delimiter = text.find_first_of("/?#", start);
  if (delimiter < first_at && is_host_and_port(text.substr(start, delimiter - start))) {
    return std::string(text);
  }
  std::size_t at = npos;
  std::size_t segment_end = 0;  // the first "/", "?" or "#" after the candidate
  for (std::size_t candidate = first_at, next_at = 0; candidate != npos; candidate = next_at) {
    next_at = text.find('@', candidate + 1);
    if (segment_end <= candidate) {
      segment_end = std::min(text.find_first_of("/?#", candidate + 1), text.size());
    }
    // Not a host when another "@" follows before the segment ends.
    if (next_at >= segment_end && is_host_and_port(text.substr(candidate + 1, segment_end - candidate - 1))) {
      at = candidate;
      break;
    }
  }
  if (at == npos) {
    const std::size_t host_end = std::min(text.find_first_of("/?#", first_at), text.size());
    at = text.rfind('@', host_end - 1);
  }
  const std::size_t colon = text.find(':', start);
  if (colon >= at || colon + 1 == at) {
    return std::string(text);
  }
  return fmt::format("{}***{}", text.substr(0, colon + 1), text.substr(at));
}

std::expected<PreparedUrl, std::string> prepare_url(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    return std::unexpected(std::string(kBuilderError));
  }
  initialise_curl();
  UrlHandle url;
  if (url.handle == nullptr) {
    return std::unexpected(std::string(kBuilderError));
  }
  const std::string input(text);
  if (curl_url_set(url.handle, CURLUPART_URL, input.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::unexpected(std::string(kBuilderError));
  }
  // Host names compare case-insensitively; show them the one way.
  if (auto host = url.get(CURLUPART_HOST)) {
    for (char& c : *host) {
      if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    curl_url_set(url.handle, CURLUPART_HOST, host->c_str(), 0);
  }
  auto normalised = url.get(CURLUPART_URL, CURLU_NO_DEFAULT_PORT | CURLU_PUNYCODE);
  if (!normalised) {
    normalised = url.get(CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  }
  if (!normalised) {
    return std::unexpected(std::string(kBuilderError));
  }
  PreparedUrl prepared{.url = *normalised, .display = redact_url_password(*normalised)};
  const auto scheme = url.get(CURLUPART_SCHEME);
  const auto host = url.get(CURLUPART_HOST);
  if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty()) {
    return std::unexpected(error_for_url(kBuilderError, prepared.display));
  }
  prepared.scheme = *scheme;
  return prepared;
}

std::string error_for_url(std::string_view kind, std::string_view url) {
  return fmt::format("{} for url ({})", kind, url);
}

void initialise_curl() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) {
    core::panic(fmt::format("Failed to build HTTP client: {}", curl_easy_strerror(result)));
  }
}

}  // namespace tavro::cdk::rpc
