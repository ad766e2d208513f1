#pragma once

// A scripted JSON-RPC node (tests/cpp/data/rpc_test_node.py) in its own
// process on 127.0.0.1, and a fixture that runs client calls against it.
// The client has no time limits, so every call runs against a timer and
// counts as failed when it fires.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cdk/rpc/client.hpp"
#include "cdk/rpc/proxy.hpp"
#include "cdk/runtime.hpp"
#include "tests/cpp/support/child_node.hpp"

namespace tavro::cdk::rpc::test_node {

using namespace std::chrono_literals;

// The scripted node: started once per suite, killed at its end.
class TestNode : public tavro::test::ChildNode {
 public:
  explicit TestNode(const char* option = nullptr)
      : ChildNode(TAVRO_TEST_DATA_DIR "/rpc_test_node.py", option) {}
};

// A port on 127.0.0.1 that nothing listens on.
inline int refused_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline std::string percent_encode(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    out += fmt::format("%{:02X}", c);
  }
  return out;
}

class RpcNodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    node_ = new TestNode();
    runtime_ = new Runtime(2);
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete node_;
  }
  void SetUp() override { ASSERT_NE(node_->port(), 0) << "the test node did not start"; }

  static std::shared_ptr<HttpRpcClient> client(std::string url, ProxySettings proxies = {}) {
    return HttpRpcClient::create(std::move(url), runtime_->executor(), std::move(proxies));
  }

  // Runs `operation` on the runtime, giving up after `limit`.
  template <class T>
  static std::optional<T> run(asio::awaitable<T> operation, std::chrono::milliseconds limit = 10s) {
    auto bounded = [](asio::awaitable<T> operation,
                      std::chrono::milliseconds limit) -> asio::awaitable<std::optional<T>> {
      auto executor = co_await asio::this_coro::executor;
      asio::steady_timer timer(executor, limit);
      auto [order, error, value, timer_error] =
          co_await asio::experimental::make_parallel_group(
              asio::co_spawn(executor, std::move(operation), asio::deferred),
              timer.async_wait(asio::deferred))
              .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
      if (order[0] != 0 || error) {
        co_return std::nullopt;
      }
      co_return std::move(value);
    };
    return block_on(*runtime_, bounded(std::move(operation), limit));
  }


  static inline TestNode* node_ = nullptr;
  static inline Runtime* runtime_ = nullptr;
};

}  // namespace tavro::cdk::rpc::test_node
