#pragma once

// How a JSON-RPC reply becomes the call's "result" value or its error.

#include <cstdint>
#include <string>
#include <string_view>

#include "cdk/error.hpp"
#include "cdk/rpc/http.hpp"
#include "json/value.hpp"

namespace tavro::cdk::rpc {

// The target of the transport's log records.
inline constexpr std::string_view kClientLogTarget = "tavro_cdk::rpc::client";

// A status as its number, a blank and its standard reason phrase
// ("503 Service Unavailable"), or "<unknown status code>" for the phrase.
std::string status_text(std::uint16_t status);

// A JSON-RPC error member's "code": an integer in the signed 64-bit range,
// else 0 (missing, null, text, fraction, exponent, above 2^63 - 1).
std::int64_t error_code_of(const json::Value& error);

// A JSON-RPC error member's "message": a text as it is, else "Unknown error".
std::string error_message_of(const json::Value& error);

// The value of the reply's "result" member, or the error the reply stands
// for: an Rpc error for a failed status or an "error" member, a Network
// error for a successful reply that is not one JSON value.
Result<json::Value> result_of_reply(HttpResponse response);

}  // namespace tavro::cdk::rpc
