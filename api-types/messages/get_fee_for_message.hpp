/*
 * Records for getFeeForMessage. The request sends a message string unchanged. The reply pairs the
 * context with an optional fee, so a reply with no fee still reads into a record whose value is
 * empty. version is defaulted on read.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"

// getFeeForMessage: params [GetFeeForMessageRequest], result
// GetFeeForMessageResponse.
namespace tavro::api::get_fee_for_message {

struct GetFeeForMessageRequest {
  std::uint16_t version = 0;
  std::string message;  // sent exactly as the caller gives it

  static constexpr json::RecordInfo json_record{"GetFeeForMessageRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetFeeForMessageRequest::version),
      json::field("message", &GetFeeForMessageRequest::message),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct GetFeeForMessageResponse {
  // Marked json::defaulted when reading; it keeps 0 when it takes its default.
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  std::optional<std::uint64_t> value;  // the fee, when the node reports one

  static constexpr json::RecordInfo json_record{"GetFeeForMessageResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetFeeForMessageResponse::version, json::defaulted),
      json::field("context", &GetFeeForMessageResponse::context),
      json::field("value", &GetFeeForMessageResponse::value, json::optional),
  };

  TAVRO_JSON_READERS(GetFeeForMessageResponse);
  friend bool operator==(const GetFeeForMessageResponse&,
                         const GetFeeForMessageResponse&) = default;
};

}  // namespace tavro::api::get_fee_for_message
