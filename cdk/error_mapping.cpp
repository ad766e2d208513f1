/*
 * Turns a TavroError into an ErrorInfo. The kind picks a keyword list, the payload text is
 * searched for each keyword as a substring in list order, and the first hit gives the code; with
 * no hit, the list's fallback code is used. Kinds without a list get 9001 and their full display
 * text. Retryability follows the code, and on the mapped path it is also limited to Rpc errors.
 */
#include "cdk/error_mapping.hpp"

#include <span>
#include <string_view>

#include <fmt/format.h>

namespace tavro::cdk {

namespace {

struct Keyword {
  std::string_view text;
  std::uint16_t code;
};

struct KeywordRow {
  std::span<const Keyword> keywords;
  std::uint16_t fallback;
};

// The order inside each list matters: "rate limit timeout" is a timeout.
constexpr Keyword kRpcKeywords[] = {
    {"timeout", 2001}, {"connection", 2001}, {"method", 2002}, {"rate", 2004}};
constexpr Keyword kKeyringKeywords[] = {
    {"not found", 3001}, {"password", 3002}, {"exists", 3003}, {"funds", 3005}};
constexpr Keyword kConfigKeywords[] = {{"not found", 6001}, {"permission", 6003}};
constexpr Keyword kTransactionKeywords[] = {
    {"too large", 4001}, {"size", 4001}, {"simulation", 4003}, {"blockhash", 4004}, {"fee", 4005}};
constexpr Keyword kInvalidInputKeywords[] = {{"bytes", 1001},    {"length", 1001}, {"base58", 1002},
                                             {"mnemonic", 1003}, {"empty", 1004},  {"null", 1004}};

constexpr std::uint16_t kUnmappedCode = 9001;

// For an Rpc text such as method not found, timeout and connection are absent and method matches,
// giving 2002; Timeout spelled with a capital matches nothing and gets the fallback 2003.
std::uint16_t classify(std::string_view text, const KeywordRow& row) {
  for (const Keyword& keyword : row.keywords) {
    if (text.find(keyword.text) != std::string_view::npos) {
      return keyword.code;
    }
  }
  return row.fallback;
}

std::optional<KeywordRow> keyword_row(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Rpc: return KeywordRow{kRpcKeywords, 2003};
    case ErrorKind::Keyring:
    // Wallet errors share the keyring list and its fallback, 3006.
    case ErrorKind::Wallet: return KeywordRow{kKeyringKeywords, 3006};
    case ErrorKind::Config: return KeywordRow{kConfigKeywords, 6002};
    case ErrorKind::Transaction: return KeywordRow{kTransactionKeywords, 4002};
    case ErrorKind::InvalidInput: return KeywordRow{kInvalidInputKeywords, 1005};
    default: return std::nullopt;
  }
}

bool is_retryable_code(std::uint16_t code) { return code == 2001 || code == 2004; }

}  // namespace

ErrorInfo map_tavro_error_to_info(const TavroError& error) {
  const std::optional<KeywordRow> row = keyword_row(error.kind());
  if (!row) {
    // Unmapped kinds such as Io, Network or Json keep their prefix, for example "Network error:
    // ...", and are never retryable here.
    return ErrorInfo{error.to_string(), std::nullopt, kUnmappedCode, false};
  }
  // Mapped kinds use the payload text without the prefix, both for matching and as the reported
  // message.
  std::string text = error.payload_text();
  const std::uint16_t code = classify(text, *row);
  const bool retryable = error.kind() == ErrorKind::Rpc && is_retryable_code(code);
  return ErrorInfo{std::move(text), std::nullopt, code, retryable};
}

// The kind is unknown here, so retryability is judged by the code alone.
ErrorInfo error_info_from_code(std::uint16_t code, std::string message,
                               std::optional<std::string> details) {
  return ErrorInfo{std::move(message), std::move(details), code, is_retryable_code(code)};
}

// Code 3002 with the message Invalid password gives "[Wallet:3002] Invalid password".
std::string bracket_text(const ErrorInfo& info) {
  std::string text = fmt::format("[{}:{}] {}", category_name(info.category()), info.code, info.message);
  if (info.details) {
    text += fmt::format(" ({})", *info.details);
  }
  return text;
}

}  // namespace tavro::cdk
