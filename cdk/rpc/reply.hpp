#pragma once

// How a JSON-RPC reply becomes the call's "result" value or its error.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cdk/error.hpp"
#include "cdk/rpc/http.hpp"
#include "json/record.hpp"
#include "json/text_reader.hpp"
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

namespace detail {

// Walks the body of a plain successful reply: one JSON object with one
// "result" member and no "error" member, nothing after it but whitespace.
// `read_result` reads the result's value from the reader it is given. False
// as soon as anything else shows, or reading fails.
bool walk_plain_reply(std::string_view body, const std::function<bool(json::TextReader&)>& read_result);

}  // namespace detail

// The reply's "result" read as R straight from the body's text, in one pass,
// without the value tree of result_of_reply: for a successful status and a
// plain reply (detail::walk_plain_reply) that reads as R. Nothing in every
// other case, which result_of_reply and the value tree then decide with
// their own texts; for a reply that reads here, they give the same R.
template <class R>
std::optional<R> result_in_one_pass(const HttpResponse& response) {
  if (response.status < 200 || response.status > 299 || !response.body) {
    return std::nullopt;
  }
  R out{};
  if (!detail::walk_plain_reply(*response.body, [&out](json::TextReader& reader) {
        return json::detail::read_any(reader, out, json::Form::Any);
      })) {
    return std::nullopt;
  }
  return out;
}

}  // namespace tavro::cdk::rpc
