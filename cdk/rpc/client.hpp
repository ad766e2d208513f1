#pragma once

// HttpRpcClient: the JSON-RPC 2.0 client of one ledger node.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <fmt/format.h>

#include "cdk/error.hpp"
#include "cdk/rpc/http.hpp"
#include "cdk/rpc/proxy.hpp"
#include "cdk/rpc/traits.hpp"
#include "json/record.hpp"
#include "json/value.hpp"

namespace tavro::cdk::rpc {

namespace detail {

template <class R>
concept ReadsItself = requires(const json::Value& value) {
  { R::from_json(value) } -> std::same_as<json::Result<R>>;
};

// A record reads itself through its own compiled entry point; a bare text,
// number, list or raw value is read outside any record, where the node's
// texts call null "null".
template <class R>
json::Result<R> read_result(const json::Value& value) {
  if constexpr (ReadsItself<R>) {
    return R::from_json(value);
  } else {
    return json::from_json<R>(value, json::NullWord::Null);
  }
}

template <class P>
json::Value params_json(P&& params) {
  if constexpr (std::same_as<std::remove_cvref_t<P>, json::Value>) {
    return std::forward<P>(params);
  } else {
    return json::to_json(params);
  }
}

}  // namespace detail

class HttpRpcClient {
 public:
  // A client of the node at `url`, whose I/O runs on the process-wide
  // runtime. The URL is not checked here: an unusable one fails each call.
  explicit HttpRpcClient(std::string url);
  // The same on `executor`, with the given proxies instead of the environment's.
  HttpRpcClient(std::string url, asio::any_io_executor executor, ProxySettings proxies);
  HttpRpcClient(const HttpRpcClient&) = delete;
  HttpRpcClient& operator=(const HttpRpcClient&) = delete;

  const std::string& url() const noexcept { return url_; }

  // One JSON-RPC exchange: `params` is sent under `method` (borrowed until
  // the call finishes), and the reply's "result" is read as R.
  template <class R, class P>
  asio::awaitable<Result<R>> call(std::string_view method, P params) const {
    auto result = co_await exchange(method, detail::params_json(std::move(params)));
    if (!result) {
      co_return fail(std::move(result.error()));
    }
    auto value = detail::read_result<R>(*result);
    if (!value) {
      co_return fail(TavroError::rpc(RpcErrorDetails{
          .status = std::nullopt,
          .code = 0,
          .message = fmt::format("Failed to parse result: {}", value.error().message)}));
    }
    co_return std::move(*value);
  }

  // The exchange itself: the reply's "result" as a JSON value, or the error.
  asio::awaitable<Result<json::Value>> exchange(std::string_view method, json::Value params) const;

 private:
  std::string url_;
  std::shared_ptr<HttpClient> http_;
  mutable std::atomic<std::uint64_t> next_request_id_{1};
};

static_assert(GenericRpcCaller<HttpRpcClient>);

}  // namespace tavro::cdk::rpc
