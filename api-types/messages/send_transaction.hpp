/*
 * These records carry sendTransaction. The caller fills a request with the encoded transaction and
 * a nested config, and the request's writers turn both into the call's param. The config has its
 * own to_json. Its encoding enum is spelled on the wire by the text table that json_enum_texts
 * supplies.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

// sendTransaction: params [SendTransactionRequest], result the signature text.
namespace tavro::api::send_transaction {

// The text encoding of "transaction".
enum class SendTransactionEncoding : std::uint8_t { Base64, Base58 };
// The texts line up with enumerator order: Base64 is 0 and gives "base64", and Base58 is 1 and
// gives "base58". A new enumerator needs a text at the same position and a larger array.
constexpr std::array<std::string_view, 2> json_enum_texts(SendTransactionEncoding) {
  return {"base64", "base58"};
}

struct SendTransactionConfig {
  // This defaults to Base64, so the transaction text must be Base64 unless encoding is changed.
  SendTransactionEncoding encoding = SendTransactionEncoding::Base64;
  std::optional<std::uint64_t> max_retries;
  std::optional<std::uint64_t> min_context_slot;
  // These two flags are not tagged optional and default to false.
  bool skip_preflight = false;
  bool wait_for_execution = false;

  static constexpr json::RecordInfo json_record{"SendTransactionConfig", json::NullWord::Null};
  // Only maxRetries and minContextSlot are tagged optional.
  static constexpr auto json_fields = std::tuple{
      json::field("encoding", &SendTransactionConfig::encoding),
      json::field("maxRetries", &SendTransactionConfig::max_retries, json::optional),
      json::field("minContextSlot", &SendTransactionConfig::min_context_slot, json::optional),
      json::field("skipPreflight", &SendTransactionConfig::skip_preflight),
      json::field("waitForExecution", &SendTransactionConfig::wait_for_execution),
  };

  json::Value to_json() const;
};

struct SendTransactionRequest {
  std::uint16_t version = 0;
  std::string transaction;  // the signed transaction, encoded as config.encoding says
  SendTransactionConfig config;

  static constexpr json::RecordInfo json_record{"SendTransactionRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &SendTransactionRequest::version),
      json::field("transaction", &SendTransactionRequest::transaction),
      json::field("config", &SendTransactionRequest::config),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::send_transaction
