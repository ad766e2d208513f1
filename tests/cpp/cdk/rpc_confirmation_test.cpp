// The confirmation loop and the operations built on it, driven by an
// in-process client whose transaction lookups follow a script.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdk/rpc/confirmation.hpp"
#include "cdk/runtime.hpp"
#include "unscripted_rpc_client.hpp"

namespace tavro::cdk::rpc {
namespace {

// A fixed signature built from identical bytes, in text form; every scripted send and airdrop
// replies with it, so the lookups that follow are expected to ask for this same text.
const std::string kSignature = [] {
  sdk::Signature::Bytes bytes;
  bytes.fill(7);
  return sdk::Signature(bytes).to_string();
}();

// An RPC failure with no HTTP status; describe() prints only its message, so the message is what
// the expected outcomes compare.
TavroError node_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = -32004, .message = std::move(message)});
}

// From the cases below, a height of 0 with no error keeps the loop polling, any other height ends
// it as executed, and an error ends it as failed whatever the height.
types::TransactionResponse settled(std::uint64_t block_height, std::optional<std::string> err = std::nullopt) {
  types::TransactionResponse response;
  response.block_height = block_height;
  response.meta.err = std::move(err);
  return response;
}

// Answers each transaction lookup with the next scripted outcome (the last
// one repeating) and keeps what the composite operations were asked.
class ScriptedClient : public testing::UnscriptedRpcClient {
 public:
  // The script needs at least one outcome, because get_transaction indexes it with the call count
  // minus one.
  explicit ScriptedClient(std::vector<Result<types::TransactionResponse>> lookups) : lookups_(std::move(lookups)) {}

  // The signature is recorded before the index is taken, so the first call reads entry 0; with
  // three outcomes the fifth call reads min(5, 3) - 1 = 2, repeating the last. The lock keeps
  // asked_ consistent with polls() and asked().
  Operation<types::TransactionResponse> get_transaction(sdk::Signature signature) const override {
    std::lock_guard lock(mutex_);
    asked_.push_back(signature.to_string());
    const std::size_t index = std::min(asked_.size(), lookups_.size()) - 1;
    return answer(lookups_[index]);
  }
  // Keeps the bytes and options it was handed, so tests can check what
  // send_and_confirm_transaction forwarded, then replies with send_reply.
  Operation<sdk::Signature> send_transaction(std::vector<std::uint8_t> transaction,
                                             std::optional<SendOptions> options) const override {
    sent_bytes = std::move(transaction);
    send_options = options;
    return answer(send_reply);
  }
  // Only the amount is kept; the key is ignored.
  Operation<sdk::Signature> request_airdrop(sdk::Pubkey, std::uint64_t nubrels) const override {
    airdrop_nubrels = nubrels;
    return answer(send_reply);
  }

  // Counts every lookup, repeats of the last outcome included.
  std::size_t polls() const {
    std::lock_guard lock(mutex_);
    return asked_.size();
  }
  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

  // Defaults to a success carrying kSignature; a test assigns a failure here to show the composite
  // operation stops before any lookup.
  Result<sdk::Signature> send_reply = *sdk::Signature::from_str(kSignature);
  mutable std::vector<std::uint8_t> sent_bytes;
  mutable std::optional<SendOptions> send_options;
  mutable std::optional<std::uint64_t> airdrop_nubrels;

 private:
  // Takes the outcome by value, so the coroutine frame owns its own copy and yields it when
  // awaited.
  template <class T>
  static Operation<T> answer(Result<T> outcome) {
    co_return outcome;
  }

  std::vector<Result<types::TransactionResponse>> lookups_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> asked_;
};

// The error branch reads the message from the RPC details, which every failure expected in these
// tests carries; a success is compared as its compact JSON.
std::string describe(const Result<types::ConfirmedTransaction>& outcome) {
  if (!outcome) {
    return "error: " + outcome.error().rpc_details()->message;
  }
  return outcome->to_json().dump();
}

class ConfirmationTest : public ::testing::Test {
 protected:
  Runtime runtime_{1};

  // Blocks on the runtime until the operation ends, then reduces the result to text for a single
  // string comparison.
  std::string run(Operation<types::ConfirmedTransaction> operation) {
    return describe(block_on(runtime_, std::move(operation)));
  }
};

TEST_F(ConfirmationTest, PollsUntilTheTransactionSettles) {
  const auto unknown = Result<types::TransactionResponse>(fail(node_error("Transaction not found")));
  const auto pending = Result<types::TransactionResponse>(settled(0));
  const auto executed = Result<types::TransactionResponse>(settled(12));
  const auto failed = Result<types::TransactionResponse>(settled(12, R"({"InstructionError":[0,"Custom"]})"));
  const auto failed_unplaced = Result<types::TransactionResponse>(settled(0, R"("AccountInUse")"));
  const std::string done = R"({"signature":")" + kSignature + R"(","executed":true,"err":null})";
  // polls is the number of lookups the case must make; the first field of ConfirmOptions is the
  // attempt limit, as the timeout messages show, and an interval of 0 keeps the cases fast.
  struct Case {
    const char* name;
    std::vector<Result<types::TransactionResponse>> lookups;
    std::optional<ConfirmOptions> options;
    std::string signature;
    std::string outcome;
    std::size_t polls;
  };
  // In "settles one attempt too late" the limit of 2 lets both pending lookups run and stops
  // before the executed one. The two malformed signatures are rejected before any lookup, so they
  // poll 0 times even with the default settings.
  const std::vector<Case> cases = {
      {"executed at once", {executed}, std::nullopt, kSignature, done, 1},
      {"unknown, then pending, then executed", {unknown, pending, executed}, ConfirmOptions{5, 0}, kSignature, done, 3},
      {"failed on the node", {pending, failed}, ConfirmOptions{5, 0}, kSignature,
       R"({"signature":")" + kSignature + R"(","executed":false,"err":"{\"InstructionError\":[0,\"Custom\"]}"})", 2},
      {"failed before it is in a block", {failed_unplaced}, ConfirmOptions{5, 0}, kSignature,
       R"({"signature":")" + kSignature + R"(","executed":false,"err":"\"AccountInUse\""})", 1},
      {"never settles", {unknown, pending}, ConfirmOptions{3, 0}, kSignature,
       "error: Transaction confirmation timed out after 3 attempts: " + kSignature, 3},
      {"settles one attempt too late", {pending, pending, executed}, ConfirmOptions{2, 0}, kSignature,
       "error: Transaction confirmation timed out after 2 attempts: " + kSignature, 2},
      {"no attempts allowed", {executed}, ConfirmOptions{0, 0}, kSignature,
       "error: Transaction confirmation timed out after 0 attempts: " + kSignature, 0},
      {"a signature with spaces around it", {executed}, ConfirmOptions{0, 0},
       " " + sdk::Signature().to_string() + " ",
       "error: Invalid signature: failed to decode string to signature", 0},
      {"a text of 89 characters", {executed}, std::nullopt, std::string(89, '2'),
       "error: Invalid signature: string decoded to wrong size for signature", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh client per case, so its poll count and script position start at zero.
    auto client = std::make_shared<ScriptedClient>(c.lookups);
    EXPECT_EQ(run(confirm_transaction(client, c.signature, c.options)), c.outcome);
    EXPECT_EQ(client->polls(), c.polls);
  }
}

// With the default settings a transaction the node never knows is given up
// after ten lookups (and nine pauses of 200 ms).
TEST_F(ConfirmationTest, GivesUpAfterTenAttemptsByDefault) {
  // The single failure repeats for every lookup, so only the attempt limit ends the loop.
  auto client = std::make_shared<ScriptedClient>(
      std::vector{Result<types::TransactionResponse>(fail(node_error("Transaction not found")))});
  EXPECT_EQ(run(confirm_transaction(client, kSignature, std::nullopt)),
            "error: Transaction confirmation timed out after 10 attempts: " + kSignature);
  EXPECT_EQ(client->polls(), 10u);
  // Every attempt asks about the same signature.
  EXPECT_EQ(client->asked(), std::vector<std::string>(10, kSignature));
}

TEST_F(ConfirmationTest, SendsThenConfirmsWithTheDerivedSettings) {
  const auto executed = Result<types::TransactionResponse>(settled(3));
  const std::string done = R"({"signature":")" + kSignature + R"(","executed":true,"err":null})";
  {
    auto client = std::make_shared<ScriptedClient>(std::vector{executed});
    EXPECT_EQ(run(send_and_confirm_transaction(client, {1, 2, 3}, std::nullopt)), done);
    EXPECT_EQ(client->sent_bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    // With no options given, none are passed to the send either.
    EXPECT_FALSE(client->send_options.has_value());
  }
  {
    // Waiting for execution is never asked for; the attempts are the caller's.
    auto client = std::make_shared<ScriptedClient>(std::vector{Result<types::TransactionResponse>(settled(0))});
    // max_retries and skip_preflight are forwarded to the send; max_attempts and interval_ms go to
    // the confirmation loop.
    const SendAndConfirmOptions options{.max_retries = 4, .skip_preflight = false, .max_attempts = 2, .interval_ms = 0};
    EXPECT_EQ(run(send_and_confirm_transaction(client, {}, options)),
              "error: Transaction confirmation timed out after 2 attempts: " + kSignature);
    ASSERT_TRUE(client->send_options.has_value());
    EXPECT_EQ(client->send_options->max_retries, 4u);
    EXPECT_FALSE(client->send_options->skip_preflight);
    EXPECT_FALSE(client->send_options->wait_for_execution);
    EXPECT_EQ(client->polls(), 2u);
  }
  {
    // A failed send is the outcome; nothing is polled.
    auto client = std::make_shared<ScriptedClient>(std::vector{executed});
    // The send fails, so the error is the outcome and no signature exists to confirm.
    client->send_reply = fail(node_error("Blockhash not found"));
    EXPECT_EQ(run(send_and_confirm_transaction(client, {}, std::nullopt)), "error: Blockhash not found");
    EXPECT_EQ(client->polls(), 0u);
  }
}

TEST_F(ConfirmationTest, AsksForAnAirdropThenConfirmsIt) {
  // The airdrop replies with kSignature, which is then confirmed by exactly one lookup.
  auto client = std::make_shared<ScriptedClient>(std::vector{Result<types::TransactionResponse>(settled(9))});
  EXPECT_EQ(run(request_airdrop_and_confirm(client, sdk::Pubkey(), 5)),
            R"({"signature":")" + kSignature + R"(","executed":true,"err":null})");
  EXPECT_EQ(client->airdrop_nubrels, 5u);
  EXPECT_EQ(client->asked(), std::vector<std::string>{kSignature});

  auto refused = std::make_shared<ScriptedClient>(std::vector{Result<types::TransactionResponse>(settled(9))});
  // A refused airdrop ends the operation with its own error.
  refused->send_reply = fail(node_error("airdrop limit"));
  EXPECT_EQ(run(request_airdrop_and_confirm(refused, sdk::Pubkey(), 5)), "error: airdrop limit");
  EXPECT_EQ(refused->polls(), 0u);
}

}  // namespace
}  // namespace tavro::cdk::rpc
