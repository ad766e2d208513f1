#pragma once

// A scripted JSON-RPC node (tests/cpp/data/rpc_test_node.py) in its own
// process on 127.0.0.1, and a fixture that runs client calls against it.
// The client has no time limits, so every call runs against a timer and
// counts as failed when it fires.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

extern char** environ;

namespace tavro::cdk::rpc::test_node {

using namespace std::chrono_literals;

// The scripted node: started once per suite, killed at its end.
class TestNode {
 public:
  explicit TestNode(const char* option = nullptr) {
    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0) {
      return;
    }
    stdin_ = in[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    const std::string script = TAVRO_TEST_DATA_DIR "/rpc_test_node.py";
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                    const_cast<char*>(option), nullptr};
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(in[0]);
    std::string line;
    pollfd readable{.fd = out[0], .events = POLLIN, .revents = 0};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (pid_ > 0 && line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (::poll(&readable, 1, 200) <= 0) {
        continue;
      }
      char buffer[64];
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      line.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    if (line.find('\n') != std::string::npos) {
      port_ = std::stoi(line);
    }
  }
  ~TestNode() {
    if (stdin_ >= 0) {
      ::close(stdin_);
    }
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  int port() const { return port_; }
  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int stdin_ = -1;  // the node exits when this closes, even if we crash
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
