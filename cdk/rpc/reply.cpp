/*
 * Turns an HTTP reply into the JSON value under "result" of a JSON-RPC answer, or into a
 * TavroError. result_of_reply checks the status, then the body and its parse, then an "error"
 * member, then "result"; a status outside 2xx goes to failed_status_error, which logs the body and
 * prefers the node's error object. error_code_of and error_message_of read error objects
 * leniently. walk_plain_reply checks a reply with a streaming reader, handing the result to a
 * callback.
 */
#include "cdk/rpc/reply.hpp"

#include <limits>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/diagnostics.hpp"
#include "core/utf8.hpp"
#include "json/text_reader.hpp"
#include "json/writer.hpp"

namespace tavro::cdk::rpc {

namespace {

// Any code not listed, such as 299 or 599, gets the placeholder text, so status_text never gives a
// bare number.
std::string_view reason_phrase(std::uint16_t status) noexcept {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return "<unknown status code>";
  }
}

// Gives null for a non-object as well as for a missing key, so callers may probe an "error" that
// is, say, a string without checking its kind first.
const json::Value* member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

TavroError rpc_error(std::optional<std::uint16_t> status, std::int64_t code, std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = status, .code = code, .message = std::move(message)});
}

// A reply with a status outside 200 to 299: the node's error object when the
// body holds one, else the body itself under the status.
TavroError failed_status_error(std::uint16_t status, const std::optional<std::string>& body) {
  // A reply with no body still produces an error, with fixed text in place of the body.
  const std::string text = body ? core::lossy_utf8(*body) : std::string("Unable to read response body");
  // The log line is only formatted when error logging is on for the client's target.
  if (core::diag::enabled(core::diag::Level::Error, kClientLogTarget)) {
    core::diag::log(core::diag::Level::Error, kClientLogTarget,
                    fmt::format("HTTP request failed with status {} and body: {}", status_text(status), text));
  }
  if (auto parsed = json::parse(text)) {
    if (const json::Value* error = member(*parsed, "error")) {
      return rpc_error(status, error_code_of(*error), error_message_of(*error));
    }
  }
  // When the body is not JSON or has no "error", the HTTP status doubles as the code: a 502 with
  // an HTML page gives code 502 and the page as message.
  return rpc_error(status, status, text);
}

}  // namespace

std::string status_text(std::uint16_t status) {
  return fmt::format("{} {}", status, reason_phrase(status));
}

std::int64_t error_code_of(const json::Value& error) {
  const json::Value* code = member(error, "code");
  if (code == nullptr) {
    return 0;
  }
  // Unsigned values are checked first so that one above the int64 maximum, e.g. 2^63, gives 0; a
  // negative code such as -32601 takes the signed branch; strings, floats and a missing code give
  // 0.
  if (code->is_number_unsigned()) {
    const auto value = code->get<json::Value::number_unsigned_t>();
    return value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? static_cast<std::int64_t>(value)
               : 0;
  }
  if (code->is_number_integer()) {
    return code->get<json::Value::number_integer_t>();
  }
  return 0;
}

std::string error_message_of(const json::Value& error) {
  const json::Value* message = member(error, "message");
  // A message that is absent or not a string, e.g. a number, yields the fixed text.
  if (message == nullptr || !message->is_string()) {
    return "Unknown error";
  }
  return message->get_ref<const json::Value::string_t&>();
}

Result<json::Value> result_of_reply(HttpResponse response) {
  if (response.status < 200 || response.status > 299) {
    return fail(failed_status_error(response.status, response.body));
  }
  // A 2xx reply with no body, or with text that does not parse, is reported as a network error,
  // not an RPC one.
  if (!response.body) {
    return fail(TavroError::network("error decoding response body"));
  }
  auto reply = json::parse(*response.body);
  if (!reply) {
    return fail(TavroError::network("error decoding response body"));
  }
  // An error member wins even when a result is present too; non-null data is appended via
  // json::compact_text, and no status is set since the HTTP status was 2xx.
  if (const json::Value* error = member(*reply, "error")) {
    std::string message = error_message_of(*error);
    if (const json::Value* data = member(*error, "data"); data != nullptr && !data->is_null()) {
      message += fmt::format(" (data: {})", json::compact_text(*data));
    }
    return fail(rpc_error(std::nullopt, error_code_of(*error), std::move(message)));
  }
  if (reply->is_object()) {
    const auto result = reply->find("result");
    // A result present as null is still returned, as a null value; only a missing key or a
    // non-object reply reaches the final error.
    if (result != reply->end()) {
      return std::move(*result);
    }
  }
  return fail(rpc_error(std::nullopt, 0, "Missing 'result' field in response"));
}

namespace detail {

// Returns true only for an object with one "result", no "error" member, every other member
// skippable and read_result succeeding; read_result must consume exactly that value from the
// reader.
bool walk_plain_reply(std::string_view body, const std::function<bool(json::TextReader&)>& read_result) {
  json::TextReader reader(body);
  json::Token token;
  if (!reader.next(token) || !token.is_object()) {
    return false;
  }
  bool have_result = false;
  for (;;) {
    std::optional<std::string_view> key;
    if (!reader.next_key(key)) {
      return false;
    }
    if (!key) {
      break;
    }
    if (*key == "result") {
      // A repeated "result" counts with its last value: the tree's business.
      if (have_result || !read_result(reader)) {
        return false;
      }
      have_result = true;
    } else if (*key == "error") {
      return false;
    } else if (!reader.skip()) {
      return false;
    }
  }
  // An object without "result" gives false, and reader.finish() must succeed as well.
  return have_result && reader.finish();
}

}  // namespace detail

}  // namespace tavro::cdk::rpc
