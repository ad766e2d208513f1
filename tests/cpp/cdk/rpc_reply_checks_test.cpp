// What the operations check themselves, in the order they check it: replies
// that convert or fail with the operation's own text, arguments refused
// before anything is sent, and the client kept alive by its operations.

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "cdk/rpc/client.hpp"
#include "rpc_operation_fixture.hpp"
#include "rpc_test_support.hpp"
#include "sdk/multiaddr.hpp"

namespace tavro::cdk::rpc {
namespace {

// A fixture whose helper runs one operation against a node that gives a single scripted result,
// and returns the outcome as text.
class RpcReplyChecksTest : public RpcOperationTest {
 protected:
  // The outcome of `operation` against a node whose every reply has `result`.
  static std::string outcome_with(const Operation& operation, std::string_view result) {
    // These cases judge only the outcome, so the requests that were sent are collected and then
    // dropped.
    std::vector<std::pair<std::string, std::string>> requests;
    return exchange(operation, {reply_with(result)}, &requests);
  }
};

// A getTransaction reply around `signatures` and `account_keys` (JSON lists).
std::string transaction_reply(std::string_view signatures, std::string_view account_keys,
                              std::string_view err = "null") {
  // Doubled braces are fmt escapes for literal JSON braces. The three placeholders take the
  // signatures, the account keys and the error value, in that order, and an error of null gives a
  // transaction that succeeded.
  return fmt::format(R"({{"context":{{"slot":1}},"block_height":5,"transaction":{{"signatures":{},)"
                     R"("message":{{"accountKeys":{},"header":{{"numRequiredSignatures":1,)"
                     R"("numReadonlySignedAccounts":0,"numReadonlyUnsignedAccounts":0}},"instructions":[]}},)"
                     R"("validFrom":0}},"meta":{{"err":{},"fee":1}}}})",
                     signatures, account_keys, err);
}

// An account record owned by `owner`.
std::string account_owned_by(std::string_view owner) {
  // The owner goes inside quotes, so callers pass raw characters; every other field is fixed.
  return fmt::format(R"({{"nubrel":1,"owner":"{}","data":[],"executable":false,"rentEpoch":0,"space":0}})", owner);
}

TEST_F(RpcReplyChecksTest, ConvertRepliesOrSayWhatIsWrong) {
  // kSig is wrapped in JSON quotes so it can be written straight into a list.
  const std::string sig = fmt::format(R"("{}")", kSig);
  const std::string good_key = fmt::format(R"("{}")", kKey);
  const std::string short_key = R"("2222222222222222222222222222222")";  // 31 characters: too few bytes
  // 45 copies of '2' are all valid Base58 characters, so only the size check can refuse this
  // owner.
  const std::string long_owner(45, '2');
  // name labels a failure, result is what the node answers with, and outcome is the exact text
  // expected.
  struct Case {
    const char* name;
    Operation operation;
    std::string result;
    std::string outcome;
  };
  // Each lambda makes one client call and turns its result into text with outcome_of; the auto
  // parameter lets it fit the Operation type.
  const auto transaction = [](auto& c) { return outcome_of(c.get_transaction(signature())); };
  const auto all_accounts = [](auto& c) { return outcome_of(c.get_all_accounts(std::nullopt)); };
  const auto owner_accounts = [](auto& c) {
    return outcome_of(c.get_accounts_by_owner(key(), std::nullopt, std::nullopt));
  };
  const auto block = [](auto& c) { return outcome_of(c.get_block(1, std::nullopt)); };
  // The second argument of get_block picks a detail level, and the cases below show that it
  // changes which block fields are required.
  const auto signatures_block = [](auto& c) { return outcome_of(c.get_block(1, "signatures")); };
  const auto none_block = [](auto& c) { return outcome_of(c.get_block(1, "none")); };
  const auto secret_key = [](auto& c) { return outcome_of(c.get_secret_sharing_pubkey()); };
  const auto sent = [](auto& c) { return outcome_of(c.send_transaction({}, std::nullopt)); };
  const auto airdrop = [](auto& c) { return outcome_of(c.request_airdrop(key(), 1)); };
  // bad_epoch covers an epoch that is present but can't be read as an unsigned 64-bit number;
  // no_epoch covers one that is null, a list or absent.
  const std::string bad_epoch = "error: RPC error: Invalid epoch field in getSecretSharingPubkey response";
  const std::string no_epoch =
      "error: RPC error: Missing epoch field in getSecretSharingPubkey response: network may not have completed "
      "the DKG ceremony";
  // Where a case has two faults, the expected text shows which check runs first. The first case,
  // for example, has a bad second signature and a bad account key, and reports the signature.
  const std::vector<Case> cases = {
      // getTransaction: signatures first, then account keys.
      {"a bad second signature and a bad account key", transaction,
       transaction_reply(fmt::format("[{},\"0OIl\"]", sig), "[" + short_key + "]"),
       "error: RPC error: Invalid transaction signature: failed to decode string to signature"},
      {"an account key of too few bytes", transaction,
       transaction_reply("[" + sig + "]", fmt::format("[{},{}]", good_key, short_key)),
       "error: RPC error: Invalid account key: String is the wrong size"},
      {"a signature of 89 characters", transaction, transaction_reply(R"([")" + std::string(89, '2') + R"("])", "[]"),
       "error: RPC error: Invalid transaction signature: string decoded to wrong size for signature"},
      {"an error value that is a text keeps its quotes", [](auto& c) {
         // The error value is reported as its JSON text, so a string keeps its quotes and the
         // object in the next case loses its spaces.
         return outcome_of(c.confirm_transaction(kSig, ConfirmOptions{1, 0}));
       },
       transaction_reply("[]", "[]", R"("AccountInUse")"),
       fmt::format(R"({{"signature":"{}","executed":false,"err":"\"AccountInUse\""}})", kSig)},
      {"an error value that is an object is written compactly", [](auto& c) {
         return outcome_of(c.confirm_transaction(kSig, ConfirmOptions{1, 0}));
       },
       transaction_reply("[]", "[]", R"({ "InstructionError" : [ 0, { "Custom" : 1 } ] })"),
       fmt::format(R"({{"signature":"{}","executed":false,"err":"{{\"InstructionError\":[0,{{\"Custom\":1}}]}}"}})",
                   kSig)},
      // Accounts: the owner must be a key; an owner's entry is checked key first.
      {"all accounts: an owner that is not Base58", all_accounts,
       R"({"context":{"slot":1},"value":[{"pubkey":"x","account":)" + account_owned_by("0OIl") + "}]}",
       "error: RPC error: Invalid owner public key: Invalid Base58 string"},
      {"all accounts: an owner of 45 characters", all_accounts,
       R"({"context":{"slot":1},"value":[{"pubkey":"x","account":)" + account_owned_by(long_owner) + "}]}",
       "error: RPC error: Invalid owner public key: String is the wrong size"},
      {"all accounts: none", all_accounts, R"({"context":{"slot":1},"value":[]})", "[]"},
      {"an owner's entry with a bad key and a bad owner", owner_accounts,
       R"({"context":{"slot":1},"value":[{"pubkey":"0OIl","account":)" + account_owned_by("0OIl") + "}]}",
       "error: RPC error: Invalid account pubkey: Invalid Base58 string"},
      {"a second account with a bad owner", [](auto& c) { return outcome_of(c.get_multiple_accounts({})); },
       fmt::format(R"({{"context":{{"slot":1}},"value":[{},null,{}]}})", kAccount, account_owned_by(long_owner)),
       "error: RPC error: Invalid owner public key: String is the wrong size"},
      // The signature that sending and airdrops answer with.
      {"a sent transaction's reply of 89 characters", sent, "\"" + std::string(89, '2') + "\"",
       "error: RPC error: Invalid signature format: string decoded to wrong size for signature"},
      {"an airdrop's reply that is not Base58", airdrop, R"("0OIl")",
       "error: RPC error: Invalid signature format: failed to decode string to signature"},
      // Blocks, read loosely.
      {"a full block without transactions", block, R"({"blockHeight":1,"blockTime":1})",
       "error: RPC error: missing or invalid block field: transactions"},
      {"transactions that are not a list", none_block, R"({"transactions":{},"blockHeight":1,"blockTime":1})",
       "error: RPC error: missing or invalid block field: transactions"},
      {"a transaction that does not convert", none_block,
       R"({"transactions":[{"transaction":{}}],"blockHeight":1,"blockTime":1})",
       "error: RPC error: missing or invalid field: transaction.signatures"},
      {"signatures missing at the signatures level", signatures_block, R"({"blockHeight":1,"blockTime":1})",
       "error: RPC error: missing or invalid block field: signatures"},
      {"signatures null at the signatures level", signatures_block,
       R"({"signatures":null,"blockHeight":1,"blockTime":1})",
       R"({"blockhash":"","blockHeight":1,"blockTime":1,"transactions":null,"signatures":null})"},
      {"signatures that are not texts", none_block, R"({"signatures":[1],"blockHeight":1,"blockTime":1})",
       "error: RPC error: invalid block field: signatures (invalid type: integer `1`, expected a string)"},
      {"a numeric blockhash", none_block, R"({"blockhash":5,"blockHeight":1,"blockTime":1})",
       R"({"blockhash":"","blockHeight":1,"blockTime":1,"transactions":null,"signatures":null})"},
      {"a negative block height", none_block, R"({"blockHeight":-1,"blockTime":1})",
       "error: RPC error: missing or invalid block field: blockHeight"},
      {"a block time of one and a half", none_block, R"({"blockHeight":1,"blockTime":1.5})",
       "error: RPC error: missing or invalid block field: blockTime"},
      {"a block time beyond 64 signed bits", none_block, R"({"blockHeight":1,"blockTime":9223372036854775808})",
       "error: RPC error: missing or invalid block field: blockTime"},
      {"no block time", none_block, R"({"blockHeight":1})",
       "error: RPC error: missing or invalid block field: blockTime"},
      // The secret-sharing key: the key, then its epoch.
      {"a key that is not text", secret_key, R"({"pubkey":5,"epoch":"x"})",
       "error: RPC error: Missing pubkey field in getSecretSharingPubkey response"},
      {"a reply that is not an object", secret_key, "[]",
       "error: RPC error: Missing pubkey field in getSecretSharingPubkey response"},
      {"an epoch as text", secret_key, R"({"pubkey":"k","epoch":"7"})", "k in epoch 7"},
      {"an epoch as text with a plus", secret_key, R"({"pubkey":"k","epoch":"+7"})", "k in epoch 7"},
      {"the widest epoch", secret_key, R"({"pubkey":"k","epoch":18446744073709551615})",
       "k in epoch 18446744073709551615"},
      {"a negative epoch as text", secret_key, R"({"pubkey":"k","epoch":"-7"})", bad_epoch},
      {"an empty epoch", secret_key, R"({"pubkey":"k","epoch":""})", bad_epoch},
      {"an epoch with a space", secret_key, R"({"pubkey":"k","epoch":" 7"})", bad_epoch},
      {"an epoch of 2^64 as text", secret_key, R"({"pubkey":"k","epoch":"18446744073709551616"})", bad_epoch},
      {"a negative epoch", secret_key, R"({"pubkey":"k","epoch":-7})", bad_epoch},
      {"a fractional epoch", secret_key, R"({"pubkey":"k","epoch":7.5})", bad_epoch},
      {"a null epoch", secret_key, R"({"pubkey":"k","epoch":null})", no_epoch},
      {"an epoch that is a list", secret_key, R"({"pubkey":"k","epoch":[7]})", no_epoch},
      {"no epoch", secret_key, R"({"pubkey":"k"})", no_epoch},
  };
  // SCOPED_TRACE adds the case name to any failure, and each case runs its own exchange.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The comparison is exact, so a change to any error wording fails here.
    EXPECT_EQ(outcome_with(c.operation, c.result), c.outcome);
  }
}

// A status list with a null entry cannot be read: the whole call fails as
// the generic call reports a result of the wrong shape.
TEST_F(RpcReplyChecksTest, AStatusListWithANullEntryIsUnreadable) {
  const std::string outcome = outcome_with(
      [](auto& c) { return outcome_of(c.get_signature_statuses({signature()})); },
      R"({"context":{"slot":1},"value":[null]})");
  // Only the prefix is fixed, because the rest is the parser's own text.
  EXPECT_TRUE(outcome.starts_with("error: RPC error: Failed to parse result: ")) << outcome;
}

// Only the network service address must be given. The consensus and subdag sync addresses default
// to valid TCP addresses, and the remaining fields are fixed so that only addresses vary.
types::ValidatorInfoRequest validator(std::string network_service, std::string consensus = "/ip4/1.2.3.4/tcp/1",
                                      std::string subdag_sync = "/ip4/1.2.3.4/tcp/2") {
  return types::ValidatorInfoRequest{.stake = 1,
                                     .consensus_address = std::move(consensus),
                                     .subdag_sync_address = std::move(subdag_sync),
                                     .network_service_address = std::move(network_service),
                                     .hostname = "h",
                                     .authority_key = "a",
                                     .protocol_key = "p",
                                     .network_key = "n",
                                     .signing_key = "s"};
}

// Every validator's addresses are checked before anything is sent, and the
// first problem of the first bad validator is the one reported.
TEST_F(RpcReplyChecksTest, RefusesAnEpochChangeBeforeSendingIt) {
  const std::string good = "/ip4/10.0.0.1/tcp/8899";
  // The expected text is taken from Multiaddr itself, so the cases follow the parser's wording
  // rather than copying it.
  const std::string parser_text = sdk::Multiaddr::from_str("not an address").error().to_string();
  struct Case {
    const char* name;
    std::vector<types::ValidatorInfoRequest> validators;
    std::string outcome;
  };
  // The cases fix the order of checks: network service, then consensus, then subdag sync. The
  // first case also shows that the reported address is rewritten in the parser's form, /ip6/::1.
  const std::vector<Case> cases = {
      {"udp in place of tcp", {validator("/ip6/0:0:0:0:0:0:0:1/udp/8899")},
       "error: RPC error: Invalid network service address: must be a TCP-host multiaddr of the shape "
       "/{ip4,ip6,dns,dns4,dns6}/<host>/tcp/<port> (canonically followed by /http or /https) "
       "(got '/ip6/::1/udp/8899')"},
      {"a bad address in the second validator", {validator(good), validator(good, good, "not an address")},
       "error: RPC error: Invalid subdag sync address: " + parser_text},
      {"both addresses invalid", {validator("not an address", "not an address")},
       "error: RPC error: Invalid network service address: " + parser_text},
      {"a bad consensus address", {validator(good, "not an address", "not an address")},
       "error: RPC error: Invalid consensus address: " + parser_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh list per case, so the emptiness check below covers only this case.
    std::vector<std::pair<std::string, std::string>> requests;
    const types::SubmitEpochChangeRequest request{.new_epoch = 1, .validators = c.validators};
    EXPECT_EQ(exchange([&](auto& client) { return outcome_of(client.send_admin_transaction(request)); },
                       {reply_with(R"({"success":true})")}, &requests),
              c.outcome);
    // Refusal must happen before any request, even though the node would answer with success.
    EXPECT_TRUE(requests.empty()) << requests.size() << " requests sent";
  }
}

// An operation holds the client from the moment it is made: the caller may
// drop its own reference before the operation first runs.
TEST_F(RpcReplyChecksTest, OperationsKeepTheirClientAlive) {
  // The URL asks the node for status 200 and the encoded reply_with("41") body, so every call
  // receives the same result of 41.
  auto rpc = client(node_->url(fmt::format("/reply?status=200&body={}", percent_encode(reply_with("41")))));
  // A weak_ptr watches the client's lifetime without holding it.
  const std::weak_ptr<const HttpRpcClient> watch = rpc;
  // All three operations are created while rpc is still alive, but none runs until run is called
  // below.
  auto height = rpc->get_block_height_with_config(std::nullopt);
  auto call = rpc->call<std::uint64_t>(std::string("getBlockHeight"), json::Value::array());
  auto composite = rpc->confirm_transaction(kSig, ConfirmOptions{1, 0});
  // After this reset, only the operations can keep the client alive, which the next check
  // confirms.
  rpc.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(describe(run(std::move(height))), "41");
  EXPECT_EQ(describe(run(std::move(call))), "41");
  // The composite operation also runs without the caller's pointer. With these options it stops
  // after its single attempt and gives its timeout error.
  EXPECT_EQ(describe(run(std::move(composite))),
            "error: RPC error: Transaction confirmation timed out after 1 attempts: " + kSig);
  // Once all three operations have run and been destroyed, nothing holds the client any longer.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace tavro::cdk::rpc
