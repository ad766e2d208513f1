/*
 * These are the records for isBlockhashValid. The request carries the hash text to check, and the
 * reply pairs the node's context with a single boolean verdict. The request is only written and
 * the reply only read, as the macros each one declares show.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// isBlockhashValid: params [IsBlockhashValidRequest], result
// IsBlockhashValidResponse.
namespace tavro::api::is_blockhash_valid {

// The request declares writers only, with no readers or equality.
struct IsBlockhashValidRequest {
  std::uint16_t version = 0;
  std::string blockhash;  // Base58 block hash

  static constexpr json::RecordInfo json_record{"IsBlockhashValidRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &IsBlockhashValidRequest::version),
      json::field("blockhash", &IsBlockhashValidRequest::blockhash),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// Unlike most responses it has no "version": one in a reply is passed over.
struct IsBlockhashValidResponse {
  rpc_response_context::RpcResponseContext context;
  // value is the node's verdict on the hash and defaults to false.
  bool value = false;

  static constexpr json::RecordInfo json_record{"IsBlockhashValidResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("context", &IsBlockhashValidResponse::context),
      json::field("value", &IsBlockhashValidResponse::value),
  };

  TAVRO_JSON_READERS(IsBlockhashValidResponse);
  // Equality compares both the context and the verdict.
  friend bool operator==(const IsBlockhashValidResponse&,
                         const IsBlockhashValidResponse&) = default;
};

}  // namespace tavro::api::is_blockhash_valid
