// The JSON-RPC client against a scripted node (tests/cpp/data/rpc_test_node.py)
// running in its own process on 127.0.0.1. The client has no time limits, so
// every call here runs against a timer and counts as failed when it fires.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "api-types/messages/get_balance.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/proxy.hpp"
#include "cdk/rpc/reply.hpp"
#include "cdk/runtime.hpp"
#include "core/diagnostics.hpp"
#include "rpc_test_support.hpp"

namespace tavro::cdk::rpc {
namespace {

using namespace std::chrono_literals;
namespace diag = core::diag;
using api::get_balance::GetBalanceRequest;
using api::get_balance::GetBalanceResponse;
using test_node::percent_encode;
using test_node::refused_port;
using test_node::RpcNodeTest;
using test_node::TestNode;

// The log lines among what a capture kept, without the spans around them.
std::vector<diag::Capture::Entry> logs_of(const diag::Capture& capture) {
  auto entries = capture.entries();
  std::erase_if(entries, [](const auto& entry) { return entry.kind != diag::RecordKind::Log; });
  return entries;
}

class RpcClientTest : public RpcNodeTest {
 protected:
  // One call of `R` against the case at `path`.
  template <class R>
  static Result<R> call(std::string_view path, json::Value params = json::Value::array()) {
    auto rpc = client(node_->url(path));
    auto result = run(rpc->call<R>("getBalance", std::move(params)));
    if (!result) {
      ADD_FAILURE() << "the call did not finish in time";
      return fail(TavroError::network("timed out"));
    }
    return std::move(*result);
  }

  static std::string reply_path(int status, std::string_view body) {
    return fmt::format("/reply?status={}&body={}", status, percent_encode(body));
  }

};

TavroError rpc_error(std::optional<std::uint16_t> status, std::int64_t code, std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = status, .code = code, .message = std::move(message)});
}

TEST_F(RpcClientTest, SendsNumberedEnvelopesAsJsonPosts) {
  auto rpc = client(node_->url("/echo"));
  const GetBalanceRequest request{.version = 0, .address = "9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin"};
  for (const std::uint64_t id : {1, 2}) {
    auto arrived = run(rpc->call<json::Value>("getBalance", request.to_params()));
    ASSERT_TRUE(arrived && arrived->has_value()) << (arrived ? arrived->error().to_string() : "timed out");
    const json::Value& seen = **arrived;
    EXPECT_EQ(seen["body"], fmt::format("{{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":\"getBalance\",\"params\":"
                                        "[{{\"version\":0,\"address\":\"{}\"}}]}}",
                                        id, request.address));
    EXPECT_EQ(seen["method"], "POST");
    EXPECT_EQ(seen["path"], "/echo");
    EXPECT_EQ(seen["content_type"], "application/json");
    EXPECT_EQ(seen["accept"], "*/*");
    EXPECT_TRUE(seen["user_agent"].is_null());
  }
  // Another client counts on its own.
  auto other = client(node_->url("/echo"));
  auto arrived = run(other->call<json::Value>("getHealth", json::Value::parse("[null]")));
  ASSERT_TRUE(arrived && arrived->has_value());
  EXPECT_EQ((**arrived)["body"], R"({"jsonrpc":"2.0","id":1,"method":"getHealth","params":[null]})");
}

TEST_F(RpcClientTest, OverlappingCallsTakeDistinctIds) {
  auto rpc = client(node_->url("/echo"));
  auto many = [](std::shared_ptr<HttpRpcClient> rpc) -> asio::awaitable<std::vector<std::uint64_t>> {
    auto executor = co_await asio::this_coro::executor;
    std::vector<decltype(asio::co_spawn(executor, rpc->call<json::Value>("m", json::Value::array()),
                                        asio::deferred))>
        calls;
    for (int i = 0; i < 8; ++i) {
      calls.push_back(asio::co_spawn(executor, rpc->call<json::Value>("m", json::Value::array()), asio::deferred));
    }
    auto [order, errors, results] = co_await asio::experimental::make_parallel_group(std::move(calls))
                                         .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    std::vector<std::uint64_t> ids;
    for (const auto& result : results) {
      if (result) {
        ids.push_back(json::Value::parse((*result)["body"].get<std::string>())["id"].get<std::uint64_t>());
      }
    }
    std::sort(ids.begin(), ids.end());
    co_return ids;
  };
  const auto ids = run(many(rpc));
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(RpcClientTest, ReadsTheResultAsTheRequestedType) {
  const auto balance = call<GetBalanceResponse>(
      reply_path(200, R"({"jsonrpc":"2.0","id":99,"result":{"context":{"slot":7},"value":5}})"));
  ASSERT_TRUE(balance.has_value()) << balance.error().to_string();
  EXPECT_EQ(balance->value, 5u);
  EXPECT_EQ(balance->context.slot, 7u);

  EXPECT_EQ(call<std::string>(reply_path(200, R"({"result":"ok"})")), Result<std::string>("ok"));
  EXPECT_EQ(call<json::Value>(reply_path(200, R"({"result":null})")), Result<json::Value>(nullptr));
  // A repeated key counts once, with its last value.
  EXPECT_EQ(call<std::uint64_t>(reply_path(200, R"({"result":1,"result":2})")), Result<std::uint64_t>(2u));

  EXPECT_EQ(call<GetBalanceResponse>(reply_path(200, R"({"result":{"context":{"slot":7}}})")).error(),
            rpc_error(std::nullopt, 0, "Failed to parse result: missing field `value`"));
  EXPECT_EQ(call<std::string>(reply_path(200, R"({"result":null})")).error(),
            rpc_error(std::nullopt, 0, "Failed to parse result: invalid type: null, expected a string"));
}

TEST_F(RpcClientTest, TurnsRepliesIntoErrors) {
  struct Case {
    int status;
    std::string body;
    Result<std::uint64_t> expected;
  };
  const auto rpc = [](std::optional<std::uint16_t> status, std::int64_t code, std::string message) {
    return Result<std::uint64_t>(std::unexpected(rpc_error(status, code, std::move(message))));
  };
  const auto network = [](std::string text) {
    return Result<std::uint64_t>(std::unexpected(TavroError::network(std::move(text))));
  };
  const std::vector<Case> cases = {
      {200, R"({"jsonrpc":"2.0","id":99,"result":5})", 5u},
      {201, R"({"result":6})", 6u},
      {200, R"({"error":{"code":-32000,"message":"boom"},"result":1})", rpc(std::nullopt, -32000, "boom")},
      {200, R"({"error":null,"result":1})", rpc(std::nullopt, 0, "Unknown error")},
      {200, R"({"error":"text"})", rpc(std::nullopt, 0, "Unknown error")},
      {200, R"([1])", rpc(std::nullopt, 0, "Missing 'result' field in response")},
      {200, R"("result")", rpc(std::nullopt, 0, "Missing 'result' field in response")},
      {200, R"({})", rpc(std::nullopt, 0, "Missing 'result' field in response")},
      {200, "", network("error decoding response body")},
      {200, R"({"result":1,)", network("error decoding response body")},
      {200, "{\"result\":\"\xff\"}", network("error decoding response body")},
      {200, std::string(200, '[') + std::string(200, ']'), network("error decoding response body")},
      // The code rule.
      {200, R"({"error":{"code":0,"message":"m"}})", rpc(std::nullopt, 0, "m")},
      {200, R"({"error":{"code":9223372036854775807,"message":"m"}})", rpc(std::nullopt, INT64_MAX, "m")},
      {200, R"({"error":{"code":-9223372036854775808,"message":"m"}})", rpc(std::nullopt, INT64_MIN, "m")},
      {200, R"({"error":{"code":9223372036854775808,"message":"m"}})", rpc(std::nullopt, 0, "m")},
      {200, R"({"error":{"code":-32600.0,"message":"m"}})", rpc(std::nullopt, 0, "m")},
      {200, R"({"error":{"code":1e3,"message":"m"}})", rpc(std::nullopt, 0, "m")},
      {200, R"({"error":{"code":"12","message":"m"}})", rpc(std::nullopt, 0, "m")},
      {200, R"({"error":{"message":"m"}})", rpc(std::nullopt, 0, "m")},
      // The message rule.
      {200, R"({"error":{"code":1,"message":""}})", rpc(std::nullopt, 1, "")},
      {200, R"({"error":{"code":1,"message":5}})", rpc(std::nullopt, 1, "Unknown error")},
      {200, R"({"error":{"code":1,"message":{}}})", rpc(std::nullopt, 1, "Unknown error")},
      {200, R"({"error":{"code":1}})", rpc(std::nullopt, 1, "Unknown error")},
      // The data suffix, on a successful status only.
      {200, R"({"error":{"code":1,"message":"m","data":{"x":1}}})", rpc(std::nullopt, 1, R"(m (data: {"x":1}))")},
      {200, R"({"error":{"code":1,"message":"m","data":"t"}})", rpc(std::nullopt, 1, R"(m (data: "t"))")},
      {200, R"({"error":{"code":1,"message":"m","data":null}})", rpc(std::nullopt, 1, "m")},
      {404, R"({"error":{"code":-5,"message":"gone","data":1}})", rpc(404, -5, "gone")},
      // Failed statuses without an error object: the body under the status.
      {500, "oops", rpc(500, 500, "oops")},
      {500, "[1]", rpc(500, 500, "[1]")},
      {500, R"({"message":"x"})", rpc(500, 500, R"({"message":"x"})")},
      {503, "", rpc(503, 503, "")},
      {503, "a\xff" "b", rpc(503, 503, "a\xEF\xBF\xBD" "b")},
      {302, "moved", rpc(302, 302, "moved")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.status, c.body));
    EXPECT_EQ(call<std::uint64_t>(reply_path(c.status, c.body)), c.expected);
  }
}

TEST_F(RpcClientTest, BodiesThatCannotBeRead) {
  EXPECT_EQ(call<std::uint64_t>("/truncated?status=502").error(),
            rpc_error(502, 502, "Unable to read response body"));
  EXPECT_EQ(call<std::uint64_t>("/truncated?status=200").error(),
            TavroError::network("error decoding response body"));
}

TEST_F(RpcClientTest, NetworkFailuresNameTheUrl) {
  const int port = refused_port();
  const struct {
    std::string url;
    std::string text;
  } cases[] = {
      {fmt::format("http://127.0.0.1:{}", port),
       fmt::format("error sending request for url (http://127.0.0.1:{}/)", port)},
      {fmt::format("http://user:secret@127.0.0.1:{}/x", port),
       fmt::format("error sending request for url (http://user:***@127.0.0.1:{}/x)", port)},
      {"", "builder error"},
      {"not a url", "builder error"},
      {"ftp://127.0.0.1/file", "builder error for url (ftp://127.0.0.1/file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    auto rpc = client(c.url);
    auto result = run(rpc->call<std::uint64_t>("getBalance", json::Value::array()));
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), TavroError::network(c.text));
    EXPECT_EQ(result->error().to_string(), "Network error: " + c.text);
  }
}

TEST_F(RpcClientTest, RefusesASelfSignedCertificateOnThisMachine) {
  const TestNode tls_node("--tls");
  ASSERT_NE(tls_node.port(), 0);
  const auto url = fmt::format("https://127.0.0.1:{}/echo", tls_node.port());
  auto result = run(client(url)->call<json::Value>("getBalance", json::Value::array()));
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error(), TavroError::network(fmt::format("error sending request for url ({})", url)));
}

TEST_F(RpcClientTest, FollowsTenRedirectsAndNoMore) {
  auto ten = call<json::Value>("/redirect/10");
  ASSERT_TRUE(ten.has_value()) << ten.error().to_string();
  EXPECT_EQ((*ten)["path"], "/redirect/0");
  EXPECT_EQ((*ten)["method"], "POST");  // 307 keeps the method and body
  EXPECT_EQ((*ten)["body"], R"({"jsonrpc":"2.0","id":1,"method":"getBalance","params":[]})");

  const auto eleven = call<json::Value>("/redirect/11");
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().kind(), ErrorKind::Network);
  EXPECT_TRUE(eleven.error().to_string().starts_with(
      fmt::format("Network error: error following redirect for url (http://127.0.0.1:{}/redirect/", node_->port())))
      << eleven.error().to_string();

  // The URL redirected to keeps the user information: shown hidden too.
  auto rpc = client(fmt::format("http://user:secret@127.0.0.1:{}/redirect/11", node_->port()));
  const auto hidden = run(rpc->call<json::Value>("getBalance", json::Value::array()));
  ASSERT_TRUE(hidden && !hidden->has_value());
  EXPECT_TRUE(hidden->error().to_string().starts_with(fmt::format(
      "Network error: error following redirect for url (http://user:***@127.0.0.1:{}/redirect/", node_->port())))
      << hidden->error().to_string();
}

TEST_F(RpcClientTest, AbandonedCallLeavesTheClientUsable) {
  auto rpc = client(node_->url("/slow-once/abandon"));
  EXPECT_FALSE(run(rpc->call<json::Value>("getBalance", json::Value::array()), 300ms));
  // The abandoned call kept its id; the client goes on with the next one.
  auto again = run(rpc->call<json::Value>("getBalance", json::Value::array()));
  ASSERT_TRUE(again && again->has_value()) << (again ? again->error().to_string() : "timed out");
  EXPECT_EQ((**again)["body"], R"({"jsonrpc":"2.0","id":2,"method":"getBalance","params":[]})");
}

TEST_F(RpcClientTest, UsesTheProxyForItsScheme) {
  const int dead = refused_port();
  // Sent to the proxy, which is the node: the request line names the whole URL.
  auto proxied = client("http://node.invalid/echo", ProxySettings{.http = node_->url("")});
  auto seen = run(proxied->call<json::Value>("getBalance", json::Value::array()));
  ASSERT_TRUE(seen && seen->has_value()) << (seen ? seen->error().to_string() : "timed out");
  EXPECT_EQ((**seen)["path"], "http://node.invalid/echo");

  // The https proxy does not serve http URLs, and NO_PROXY bypasses the proxy.
  const auto dead_proxy = fmt::format("http://127.0.0.1:{}", dead);
  for (const ProxySettings& proxies :
       {ProxySettings{.https = dead_proxy}, ProxySettings{.http = dead_proxy, .no_proxy = "localhost,127.0.0.1"}}) {
    auto direct = client(node_->url("/echo"), proxies);
    auto result = run(direct->call<json::Value>("getBalance", json::Value::array()));
    ASSERT_TRUE(result && result->has_value()) << (result ? result->error().to_string() : "timed out");
    EXPECT_EQ((**result)["path"], "/echo");
  }
}

TEST(ProxySettingsTest, ReadsTheVariablesUpperCaseFirst) {
  using Env = std::map<std::string, std::string>;
  const struct {
    Env env;
    ProxySettings expected;
  } cases[] = {
      {{}, {}},
      {{{"HTTP_PROXY", "http://a"}, {"http_proxy", "http://b"}}, {.http = "http://a"}},
      {{{"http_proxy", "http://b"}}, {.http = "http://b"}},
      {{{"HTTP_PROXY", ""}, {"http_proxy", "http://b"}}, {.http = "http://b"}},
      {{{"HTTPS_PROXY", "http://s"}, {"https_proxy", "http://t"}}, {.https = "http://s"}},
      {{{"ALL_PROXY", "http://all"}, {"all_proxy", "http://x"}}, {.http = "http://all", .https = "http://all"}},
      {{{"all_proxy", "http://x"}, {"HTTPS_PROXY", "http://s"}}, {.http = "http://x", .https = "http://s"}},
      {{{"NO_PROXY", "a.example"}, {"no_proxy", "b.example"}}, {.no_proxy = "a.example"}},
      {{{"no_proxy", "b.example"}}, {.no_proxy = "b.example"}},
      // A CGI request's Proxy: header arrives as HTTP_PROXY: nothing is trusted.
      {{{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "http://evil"}, {"HTTPS_PROXY", "http://s"},
        {"ALL_PROXY", "http://all"}, {"NO_PROXY", "x"}},
       {}},
      {{{"REQUEST_METHOD", ""}, {"https_proxy", "http://s"}}, {}},
  };
  for (const auto& c : cases) {
    const auto settings = proxy_settings_from([&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      return found == c.env.end() ? std::nullopt : std::optional(found->second);
    });
    EXPECT_EQ(settings, c.expected);
  }
  const ProxySettings both{.http = "h", .https = "s"};
  EXPECT_EQ(both.for_scheme("http"), "h");
  EXPECT_EQ(both.for_scheme("https"), "s");
}

TEST_F(RpcClientTest, LogsTheRequestAndFailedStatuses) {
  const std::string path = reply_path(503, "down");
  {
    diag::Capture capture(diag::Level::Trace, std::string(kClientLogTarget));
    EXPECT_FALSE(call<std::uint64_t>(path).has_value());
    const auto entries = logs_of(capture);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, diag::RecordKind::Log);
    EXPECT_EQ(entries[0].level, diag::Level::Trace);
    EXPECT_EQ(entries[0].target, "tavro_cdk::rpc::client");
    EXPECT_EQ(entries[0].message,
              fmt::format("Calling the equivalent of: curl -X POST {} -H 'Content-Type: application/json' -d "
                          "'{{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"getBalance\",\"params\":[]}}'",
                          node_->url(path)));
    EXPECT_EQ(entries[1].level, diag::Level::Error);
    EXPECT_EQ(entries[1].target, "tavro_cdk::rpc::client");
    EXPECT_EQ(entries[1].message, "HTTP request failed with status 503 Service Unavailable and body: down");
  }
  {
    diag::Capture capture(diag::Level::Error);
    EXPECT_FALSE(call<std::uint64_t>("/truncated?status=599").has_value());
    const auto entries = logs_of(capture);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              "HTTP request failed with status 599 <unknown status code> and body: Unable to read response body");
  }
  // An unusable URL is still logged, with any password hidden.
  const struct {
    const char* url;
    const char* shown;
  } unusable[] = {
      {"http://user:secret@[bad", "http://user:***@[bad"},
      {"user:secret@127.0.0.1:1/path", "user:***@127.0.0.1:1/path"},
      {"http://user:se/cret@127.0.0.1:1/", "http://user:***@127.0.0.1:1/"},
  };
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.url);
    diag::Capture capture(diag::Level::Trace);
    auto rpc = client(c.url);
    auto result = run(rpc->call<std::uint64_t>("m", json::Value::array()));
    ASSERT_TRUE(result && !result->has_value());
    EXPECT_EQ(result->error(), TavroError::network("builder error"));
    const auto entries = logs_of(capture);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message,
              fmt::format("Calling the equivalent of: curl -X POST {} -H 'Content-Type: application/json' "
                          "-d '{{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"m\",\"params\":[]}}'",
                          c.shown));
  }
}

TEST(RpcReplyTest, StatusTexts) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

}  // namespace
}  // namespace tavro::cdk::rpc
