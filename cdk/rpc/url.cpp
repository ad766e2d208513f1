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

}  // namespace

std::string redact_url_password(std::string_view text) {
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) {
    return std::string(text);
  }
  const std::size_t authority = scheme_end + 3;
  const std::size_t authority_end = std::min(text.find_first_of("/?#", authority), text.size());
  const std::size_t at = text.rfind('@', authority_end == 0 ? 0 : authority_end - 1);
  if (at == std::string_view::npos || at < authority) {
    return std::string(text);
  }
  const std::size_t colon = text.find(':', authority);
  if (colon == std::string_view::npos || colon > at) {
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
