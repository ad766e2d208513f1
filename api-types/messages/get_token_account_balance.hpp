/*
 * Holds the token-balance call, whose request names a single token account and whose response
 * pairs the context with a TokenAccountBalance. The balance arrives in three forms: the raw amount
 * text, an optional floating value and a scaled text. It also carries the decimal count that links
 * the raw and scaled forms. Every key here is camelCase except the request's.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getTokenAccountBalance: params [GetTokenAccountBalanceRequest], result
// GetTokenAccountBalanceResponse.
namespace tavro::api::get_token_account_balance {

struct GetTokenAccountBalanceRequest {
  std::uint16_t version = 0;
  std::string address;  // the token account's Base58 public key

  static constexpr json::RecordInfo json_record{"GetTokenAccountBalanceRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTokenAccountBalanceRequest::version),
      json::field("address", &GetTokenAccountBalanceRequest::address),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct TokenAccountBalance {
  std::string amount;  // the raw amount, unscaled
  // The number of decimal places between amount and ui_amount_string. For example, with decimals
  // 6, an amount of "1500000" scales to "1.5".
  std::uint8_t decimals = 0;
  // A double, which cannot represent every large integer exactly; the two strings keep the full
  // digits.
  std::optional<double> ui_amount;
  std::string ui_amount_string;  // the amount scaled by the decimals

  static constexpr json::RecordInfo json_record{"TokenAccountBalance", json::NullWord::Null};
  // uiAmount is the only optional key; amount, decimals and uiAmountString carry no marker.
  static constexpr auto json_fields = std::tuple{
      json::field("amount", &TokenAccountBalance::amount),
      json::field("decimals", &TokenAccountBalance::decimals),
      json::field("uiAmount", &TokenAccountBalance::ui_amount, json::optional),
      json::field("uiAmountString", &TokenAccountBalance::ui_amount_string),
  };

  TAVRO_JSON_READERS(TokenAccountBalance);
  friend bool operator==(const TokenAccountBalance&, const TokenAccountBalance&) = default;
};

struct GetTokenAccountBalanceResponse {
  rpc_response_context::RpcResponseContext context;
  // Not optional, unlike the stake lookup's value, so this response type has no empty-balance
  // case.
  TokenAccountBalance value;

  static constexpr json::RecordInfo json_record{"GetTokenAccountBalanceResponse",
                                                json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &GetTokenAccountBalanceResponse::context),
      json::field("value", &GetTokenAccountBalanceResponse::value),
  };

  TAVRO_JSON_READERS(GetTokenAccountBalanceResponse);
  friend bool operator==(const GetTokenAccountBalanceResponse&,
                         const GetTokenAccountBalanceResponse&) = default;
};

}  // namespace tavro::api::get_token_account_balance
