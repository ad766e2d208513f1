/*
 * Defines the transaction-count call. Its request carries nothing but the record version. Its
 * response adds the shared context and one unsigned 64-bit count.
 */
#pragma once

#include <cstdint>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getTransactionCount: params [GetTransactionCountRequest], result
// GetTransactionCountResponse.
namespace tavro::api::get_transaction_count {

struct GetTransactionCountRequest {
  std::uint16_t version = 0;

  static constexpr json::RecordInfo json_record{"GetTransactionCountRequest", json::NullWord::Null};
  // With version as the only entry, the written params hold just that single key.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTransactionCountRequest::version),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct GetTransactionCountResponse {
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  std::uint64_t value = 0;  // transactions the node has counted

  static constexpr json::RecordInfo json_record{"GetTransactionCountResponse",
                                                json::NullWord::Null};
  // version is defaulted, while context and the count carry no marker.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTransactionCountResponse::version, json::defaulted),
      json::field("context", &GetTransactionCountResponse::context),
      json::field("value", &GetTransactionCountResponse::value),
  };

  TAVRO_JSON_READERS(GetTransactionCountResponse);
  friend bool operator==(const GetTransactionCountResponse&,
                         const GetTransactionCountResponse&) = default;
};

}  // namespace tavro::api::get_transaction_count
