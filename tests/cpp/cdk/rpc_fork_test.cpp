// An RPC client on the shared runtime across fork(), against the local
// ledger node (tests/py/ledger_node.py) in its own process. The child has
// none of its parent's runtime threads: it must call through a transport of
// its own, while the parent's goes on being used by the parent.
//
// The child reports by its exit status alone (nothing else is safe to use
// in a child of a threaded process), and the parent waits for it with a
// deadline.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cdk/rpc/client.hpp"
#include "cdk/rpc/http.hpp"
#include "cdk/runtime.hpp"
#include "program_fake_client.hpp"
#include "sdk/keypair.hpp"
#include "tests/cpp/support/child_node.hpp"

namespace tavro::cdk::rpc {
namespace {

using namespace std::chrono_literals;
using program::testing::run_bounded;

class LedgerNode : public tavro::test::ChildNode {
 public:
  LedgerNode() : ChildNode(TAVRO_TEST_DATA_DIR "/../../py/ledger_node.py") {}
};

// The balance that `client` reports for `key`, or nothing when the call
// fails or does not end in time.
std::optional<std::uint64_t> balance(Runtime& runtime, const HttpRpcClient& client, const sdk::Pubkey& key) {
  auto reply = run_bounded(runtime, client.get_balance(key), 10s);
  if (!reply || !*reply) {
    return std::nullopt;
  }
  return **reply;
}

// The child's exit status, or nothing if it has not ended by the deadline
// (it is killed then).
std::optional<int> exit_status_by(pid_t child, std::chrono::steady_clock::time_point deadline) {
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (ended < 0) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return std::nullopt;
}

TEST(HttpRpcClientAcrossFork, ParentAndChildEachCallThroughTheirOwnTransport) {
  LedgerNode node;
  ASSERT_NE(node.port(), 0) << "the ledger node did not start";
  auto shared = get_shared_runtime();
  ASSERT_TRUE(shared.has_value()) << shared.error();
  Runtime& runtime = **shared;

  const sdk::Pubkey key = sdk::Keypair::generate().pubkey();
  {
    auto http = HttpClient::create(runtime.executor(), ProxySettings{});
    const nlohmann::json fund = {{"command", "fund"}, {"pubkey", key.to_string()}, {"amount", 4242}};
    auto funded = run_bounded(runtime, http->post_json(node.url("/control"), fund.dump()));
    ASSERT_TRUE(funded && *funded && (*funded)->status == 200);
  }

  // One client with a pooled connection of the parent's, one never used.
  auto used = HttpRpcClient::create(node.url());
  auto unused = HttpRpcClient::create(node.url());
  ASSERT_EQ(balance(runtime, *used, key), 4242u);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto own = get_shared_runtime();
    if (!own || *own == &runtime) {
      ::_exit(2);
    }
    if (balance(**own, *used, key) != 4242u) {
      ::_exit(3);
    }
    if (balance(**own, *unused, key) != 4242u) {
      ::_exit(4);
    }
    // Dropped here, where the parent's transport must be left alone.
    used.reset();
    unused.reset();
    ::_exit(0);
  }

  EXPECT_EQ(balance(runtime, *used, key), 4242u) << "while the child runs";
  EXPECT_EQ(exit_status_by(child, std::chrono::steady_clock::now() + 30s), 0)
      << "2: no runtime of its own, 3: the used client failed, 4: the unused one failed; none: hung";
  EXPECT_EQ(balance(runtime, *used, key), 4242u) << "after the child ended";
  EXPECT_EQ(balance(runtime, *unused, key), 4242u);
}

}  // namespace
}  // namespace tavro::cdk::rpc
