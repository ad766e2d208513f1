// The HTTP client under the JSON-RPC client, against the scripted node
// (tests/cpp/data/rpc_test_node.py): the easy handles it keeps from one
// exchange for the next, whatever became of the last, and replies whose
// Content-Length is not the length of their body.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cdk/rpc/client.hpp"
#include "cdk/rpc/http.hpp"
#include "json/value.hpp"
#include "rpc_test_support.hpp"

namespace tavro::cdk::rpc {
namespace {

using namespace std::chrono_literals;
using test_node::percent_encode;
using test_node::refused_port;
using test_node::RpcNodeTest;

class HttpClientTest : public RpcNodeTest {
 protected:
  std::shared_ptr<HttpClient> http_ = HttpClient::create(runtime_->executor(), ProxySettings{});

  std::optional<HttpOutcome> post(std::string url, std::string body, std::chrono::milliseconds limit = 10s) {
    return run(http_->post_json(std::move(url), std::move(body)), limit);
  }

  // The body that the node's /echo saw, from its reply.
  static std::string echoed(const HttpOutcome& outcome) {
    if (!outcome || !outcome->body) {
      return "(no reply)";
    }
    const json::Value reply = json::Value::parse(*outcome->body);
    return reply["result"]["path"].get<std::string>() + " " + reply["result"]["body"].get<std::string>();
  }
};

// Each kind of ending leaves the handle it used to the next exchange: a
// handle that kept anything of its last transfer (its URL after redirects,
// its body, a half-read reply, a connection it was cut off from) would
// answer one of the echoes below wrongly.
TEST_F(HttpClientTest, HandlesServeExchangesOneAfterAnotherWhateverBecameOfTheLast) {
  const std::string refused = fmt::format("http://127.0.0.1:{}/", refused_port());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto body = [round](std::string_view step) { return fmt::format("{{\"round\":{},\"step\":\"{}\"}}", round, step); };

    auto plain = post(node_->url("/echo"), body("first"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(echoed(*plain), "/echo " + body("first"));

    auto failed = post(refused, body("refused"));
    ASSERT_TRUE(failed && !failed->has_value());
    EXPECT_EQ(failed->error(), fmt::format("error sending request for url ({})", refused));

    auto truncated = post(node_->url("/truncated?status=200"), body("truncated"));
    ASSERT_TRUE(truncated && truncated->has_value());
    EXPECT_EQ((*truncated)->status, 200);
    EXPECT_FALSE((*truncated)->body);

    auto redirected = post(node_->url("/redirect/2"), body("redirected"));
    ASSERT_TRUE(redirected);
    EXPECT_EQ(echoed(*redirected), "/redirect/0 " + body("redirected"));

    auto damaged = post(node_->url("/reply?status=200&body=%7B%22res"), body("damaged"));
    ASSERT_TRUE(damaged && damaged->has_value());
    EXPECT_EQ((*damaged)->body, std::optional<std::string>(R"({"res)"));

    EXPECT_FALSE(post(node_->url(fmt::format("/slow-once/handles-{}", round)), body("abandoned"), 200ms));

    auto unusable = post("not a url", body("unusable"));
    ASSERT_TRUE(unusable && !unusable->has_value());
    EXPECT_EQ(unusable->error(), "builder error");

    auto refused_status = post(node_->url("/reply?status=503&body=down"), body("503"));
    ASSERT_TRUE(refused_status && refused_status->has_value());
    EXPECT_EQ((*refused_status)->status, 503);
    EXPECT_EQ((*refused_status)->body, std::optional<std::string>("down"));

    auto last = post(node_->url("/echo"), body("last"));
    ASSERT_TRUE(last);
    EXPECT_EQ(echoed(*last), "/echo " + body("last"));
  }
}

// More exchanges at once than the client keeps handles for between them:
// each gets its own reply, and the client goes on afterwards.
TEST_F(HttpClientTest, OverlappingExchangesEachGetTheirOwnReply) {
  auto many = [](std::shared_ptr<HttpClient> http, std::string url) -> asio::awaitable<std::vector<std::string>> {
    auto executor = co_await asio::this_coro::executor;
    std::vector<decltype(asio::co_spawn(executor, http->post_json(url, ""), asio::deferred))> calls;
    for (int i = 0; i < 20; ++i) {
      calls.push_back(asio::co_spawn(executor, http->post_json(url, fmt::format("call {}", i)), asio::deferred));
    }
    auto [order, errors, outcomes] = co_await asio::experimental::make_parallel_group(std::move(calls))
                                         .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    std::vector<std::string> seen;
    for (const auto& outcome : outcomes) {
      seen.push_back(echoed(outcome));
    }
    co_return seen;
  };
  for (int round = 0; round < 2; ++round) {
    const auto seen = run(many(http_, node_->url("/echo")));
    ASSERT_TRUE(seen);
    ASSERT_EQ(seen->size(), 20u);
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ((*seen)[i], fmt::format("/echo call {}", i));
    }
  }
  auto after = post(node_->url("/echo"), "after");
  ASSERT_TRUE(after);
  EXPECT_EQ(echoed(*after), "/echo after");
}

// A reply's Content-Length sizes the room kept for its body before it
// arrives, so a hostile one must not make the client allocate what it
// claims, fail, or read anything but what libcurl reads.
TEST_F(HttpClientTest, RepliesWhoseLengthLies) {
  const auto network = [](std::string text) {
    return Result<std::uint64_t>(std::unexpected(TavroError::network(std::move(text))));
  };
  const auto rpc = [](std::uint16_t status, std::string message) {
    return Result<std::uint64_t>(std::unexpected(
        TavroError::rpc(RpcErrorDetails{.status = status, .code = status, .message = std::move(message)})));
  };
  const std::string body = R"({"result":5})";
  const struct {
    int status;
    std::string claim;
    Result<std::uint64_t> expected;
  } cases[] = {
      {200, std::to_string(body.size()), 5u},
      // More than arrives before the node closes: the body is cut short.
      {200, "1073741824", network("error decoding response body")},
      {200, "9223372036854775807", network("error decoding response body")},
      {500, "1073741824", rpc(500, "Unable to read response body")},
      // Past what libcurl counts in: it reads up to the close.
      {200, "18446744073709551615", 5u},
      {200, "99999999999999999999999999", 5u},
      // Less than arrives: the body is what the length covers.
      {200, "3", network("error decoding response body")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claim);
    auto client = HttpRpcClient::create(
        node_->url(fmt::format("/length?status={}&claim={}&body={}", c.status, c.claim, percent_encode(body))),
        runtime_->executor(), ProxySettings{});
    auto result = run(client->call<std::uint64_t>("getBalance", json::Value::array()));
    ASSERT_TRUE(result) << "the call did not finish in time";
    EXPECT_EQ(*result, c.expected);
  }
}

}  // namespace
}  // namespace tavro::cdk::rpc
