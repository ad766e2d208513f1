#pragma once

#include <concepts>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "cdk/error.hpp"
#include "json/value.hpp"

namespace tavro::cdk::rpc {

// The one generic JSON-RPC exchange, bound statically: `call<R>(method,
// params)` sends `params` (anything with a JSON form) under `method` and
// reads the reply's "result" as R. Every (P, R) pair is its own instance.
template <class Caller>
concept GenericRpcCaller = requires(const Caller& caller, std::string_view method, json::Value params) {
  {
    caller.template call<json::Value>(method, std::move(params))
  } -> std::same_as<boost::asio::awaitable<Result<json::Value>>>;
};

}  // namespace tavro::cdk::rpc
