#pragma once

// Small helpers shared by the client's operations.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "cdk/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace tavro::cdk::rpc::detail {

// What the operation makes of a reply; a failed call passes unchanged.
template <class T, class F>
auto taking(Result<T> reply, F convert) -> Result<std::invoke_result_t<F, T&&>> {
  if (!reply) {
    return fail(std::move(reply.error()));
  }
  return convert(std::move(*reply));
}

// A failure that an operation finds itself, in a reply or in its arguments.
inline TavroError operation_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = 0, .message = std::move(message)});
}

// The node reads a limit as 16 bits. A wider one asks for as many as the
// node can give: cutting it to its low bits would ask for 4464 in place of
// 70000, or for none at all in place of 65536.
inline std::optional<std::uint16_t> node_limit(std::optional<std::uint32_t> limit) {
  if (!limit) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(*limit, 0xFFFFu));
}

// The node's error value as text; null counts as no error.
inline std::optional<std::string> error_text(const std::optional<json::Value>& err) {
  if (!err || err->is_null()) {
    return std::nullopt;
  }
  return json::compact_text(*err);
}

// The params of a method without a request record: [null].
inline json::Value null_params() {
  json::Value params = json::Value::array();
  params.push_back(nullptr);
  return params;
}

}  // namespace tavro::cdk::rpc::detail
