// Native deployments against the local ledger node (tests/py/ledger_node.py)
// in its own process: program data that no program file can hold (a single
// byte) and a write split across two chunks end up in the program account.
// The Python tests deploy program files on the same node.

#include <sodium.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cdk/program/deployment.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/http.hpp"
#include "cdk/runtime.hpp"
#include "program_fake_client.hpp"
#include "tests/cpp/support/child_node.hpp"

namespace tavro::cdk::program {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The node, started once for the suite.
class LedgerNode : public tavro::test::ChildNode {
 public:
  // The node script is found from TAVRO_TEST_DATA_DIR, two levels up and then under py.
  LedgerNode() : ChildNode(TAVRO_TEST_DATA_DIR "/../../py/ledger_node.py") {}
};

// Hands the deployment bytes directly instead of reading a file. This is how data no program file
// could hold, such as a single byte, reaches the node.
class MemorySource final : public ProgramDataSource {
 public:
  explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
  // Returns a copy of the same bytes on every call.
  Result<Bytes> load_program_data() const override { return bytes_; }

 private:
  Bytes bytes_;
};

class OnLedgerNode : public ::testing::Test {
 protected:
  // The node and runtime last for the whole suite; teardown deletes the runtime before the node.
  static void SetUpTestSuite() {
    node_ = new LedgerNode();
    runtime_ = new Runtime(2);
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete node_;
  }
  // A port of 0 means the node never started, so each test stops here instead of timing out.
  void SetUp() override { ASSERT_NE(node_->port(), 0) << "the ledger node did not start"; }

  // A control command's result.
  static nlohmann::ordered_json control(nlohmann::ordered_json command) {
    // A new HTTP client for each control command, separate from the RPC client the deployment
    // uses.
    auto http = rpc::HttpClient::create(runtime_->executor(), rpc::ProxySettings{});
    auto reply = testing::run_bounded(*runtime_, http->post_json(node_->url() + "/control", command.dump()));
    // Three ways to fail: no reply within run_bounded's limit, an error result, or a reply with no
    // body.
    if (!reply || !*reply || !(*reply)->body) {
      ADD_FAILURE() << "the control request failed";
      // The null JSON makes a caller's is_object() check fail too.
      return nullptr;
    }
    auto answer = nlohmann::ordered_json::parse(*(*reply)->body);
    // The result is still returned when "ok" is false; only the expectation records the failure.
    EXPECT_TRUE(answer.at("ok").get<bool>()) << answer.dump();
    return answer["result"];
  }

  static Bytes from_base64(const std::string& text) {
    // The decoded output is never longer than the base64 text, so this buffer is large enough;
    // length gets the real size.
    Bytes bytes(text.size());
    std::size_t length = 0;
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    bytes.resize(length);
    return bytes;
  }

  static inline LedgerNode* node_ = nullptr;
  static inline Runtime* runtime_ = nullptr;
};

TEST_F(OnLedgerNode, TheProgramAccountHoldsTheDataAndIsDeployed) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{3701}}) {
    SCOPED_TRACE(size);
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
      // The bytes vary (i * 31 + 7, wrapped to a byte), so a shifted or truncated copy would not
      // compare equal.
      data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    Keyring payer("payer", sdk::Keypair::generate(), std::nullopt, std::nullopt);
    // Funds the payer first, since a new key pair has nothing on the node to pay for the
    // deployment.
    control({{"command", "fund"}, {"pubkey", payer.pubkey().to_string()}, {"amount", 1'000'000'000'000}});
    ProgramDeployment deployment(std::make_unique<MemorySource>(data));
    auto client = rpc::HttpRpcClient::create(node_->url(), runtime_->executor(), rpc::ProxySettings{});
    // Gets 60 s instead of the default 20 s.
    auto deployed = testing::run_bounded(*runtime_, deployment.deploy(*client, payer), 60s);
    ASSERT_TRUE(deployed.has_value()) << "the deployment did not end in time";
    ASSERT_TRUE(deployed->has_value()) << deployed->error().to_string();
    EXPECT_EQ(**deployed, deployment.program_keypair().pubkey());

    const auto account = control({{"command", "account"}, {"pubkey", (*deployed)->to_string()}});
    ASSERT_TRUE(account.is_object());
    EXPECT_EQ(account.at("owner").get<std::string>(), "RiscVLoader11111111111111111111111111111111");
    EXPECT_TRUE(account.at("executable").get<bool>());
    const Bytes held = from_base64(account.at("data").get<std::string>());
    // The account data has 48 bytes in front of the program bytes; only the part after them must
    // equal data.
    ASSERT_EQ(held.size(), 48 + size);
    EXPECT_EQ(Bytes(held.begin() + 48, held.end()), data);
  }
}

}  // namespace
}  // namespace tavro::cdk::program
