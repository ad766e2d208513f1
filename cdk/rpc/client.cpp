#include "cdk/rpc/client.hpp"

#include "cdk/rpc/envelope.hpp"
#include "cdk/rpc/reply.hpp"
#include "core/diagnostics.hpp"

namespace tavro::cdk::rpc {

namespace detail {

core::diag::Span call_span(std::string_view method) {
  if (!core::diag::enabled(core::diag::Level::Info, kClientLogTarget)) {
    return {};
  }
  return core::diag::Span::open(core::diag::Level::Info, kClientLogTarget, "call",
                                {{.name = "method", .value = std::string(method)}});
}

}  // namespace detail

std::shared_ptr<HttpRpcClient> HttpRpcClient::create(std::string url) {
  return std::make_shared<HttpRpcClient>(Key{}, std::move(url), std::nullopt, proxy_settings_from_environment());
}

std::shared_ptr<HttpRpcClient> HttpRpcClient::create(std::string url, asio::any_io_executor executor,
                                                     ProxySettings proxies) {
  return std::make_shared<HttpRpcClient>(Key{}, std::move(url), std::move(executor), std::move(proxies));
}

HttpRpcClient::HttpRpcClient(Key, std::string url, std::optional<asio::any_io_executor> executor,
                             ProxySettings proxies)
    : url_(std::move(url)), transport_(std::move(executor), std::move(proxies)) {}

asio::awaitable<Result<json::Value>> HttpRpcClient::exchange(std::string_view method,
                                                             json::Value params) const {
  return exchange_as(self(), std::string(method), std::move(params));
}

asio::awaitable<Result<json::Value>> HttpRpcClient::exchange_as(std::shared_ptr<const HttpRpcClient> client,
                                                                std::string method, json::Value params) {
  const core::diag::Span no_span;
  co_return co_await client->exchange(method, std::move(params), no_span);
}

asio::awaitable<Result<json::Value>> HttpRpcClient::exchange(std::string_view method, json::Value params,
                                                             const core::diag::Span& span) const {
  std::optional<json::Value> result;
  const ReplyReader read_reply = [&result](HttpResponse reply) -> Result<void> {
    auto value = result_of_reply(std::move(reply));
    if (!value) {
      return fail(std::move(value.error()));
    }
    result = *std::move(value);
    return {};
  };
  auto done = co_await exchange_reply(method, std::move(params), span, read_reply);
  if (!done) {
    co_return fail(std::move(done.error()));
  }
  co_return *std::move(result);
}

asio::awaitable<Result<void>> HttpRpcClient::exchange_reply(std::string_view method, json::Value params,
                                                            const core::diag::Span& span,
                                                            const ReplyReader& read_reply) const {
  // The span is entered only while this frame runs: never across the wait
  // for the reply, which may resume on another thread.
  std::optional<core::diag::Span::Entered> entered(std::in_place, span);
  // Everything the exchange needs from the client is taken before the first
  // suspension; the HTTP client stays alive through its own reference.
  const std::uint64_t id = next_request_id_.fetch_add(1, std::memory_order_seq_cst);
  std::shared_ptr<HttpClient> http = transport_.get();
  std::string url = url_;

  // Written by hand, not by dump(): texts are sent byte for byte and nothing
  // here can throw on a text that is not UTF-8.
  std::string body = request_envelope(id, method, params);
  params = nullptr;  // not held through the wait

  if (core::diag::enabled(core::diag::Level::Trace, kClientLogTarget)) {
    core::diag::log(core::diag::Level::Trace, kClientLogTarget,
                    fmt::format("Calling the equivalent of: curl -X POST {} -H 'Content-Type: "
                                "application/json' -d '{}'",
                                redact_url_password(url), body));
  }

  entered.reset();
  auto outcome = co_await http->post_json(std::move(url), std::move(body));
  entered.emplace(span);
  if (!outcome) {
    co_return fail(TavroError::network(std::move(outcome.error())));
  }
  co_return read_reply(std::move(*outcome));
}

}  // namespace tavro::cdk::rpc
