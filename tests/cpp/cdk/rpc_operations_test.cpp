// The client's node operations against the scripted node: the request each
// one sends, what it makes of the reply, and the "call" span around it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "api-types/messages/get_all_accounts.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/reply.hpp"
#include "core/diagnostics.hpp"
#include "rpc_operation_fixture.hpp"
#include "rpc_test_support.hpp"

namespace tavro::cdk::rpc {
namespace {

namespace diag = core::diag;

// Adds nothing to RpcOperationTest and exists only to give TEST_F a fixture name. The tests below
// inherit exchange, reply_with, outcome_of, node_, client and run from it.
class RpcOperationsTest : public RpcOperationTest {};

// Table-driven test of the operations. For each case the scripted node answers with the case's
// result wrapped in a JSON-RPC envelope, then answers with any later results in turn. The test
// checks two things: the outcome described as text, and the exact list of (method, params)
// requests the node received, in order.
TEST_F(RpcOperationsTest, SendRequestsAndTakeTheirReplies) {
  // One row per operation variant. Every operation is wrapped to return its outcome as text, so
  // operations with different result types can share one vector.
  struct Case {
    const char* name;
    Operation operation;
    std::string result;  // the reply's "result" member
    std::string method;
    std::string params;
    // The text describe gives the operation's outcome: "timed out" when run returned nothing,
    // "error: " plus the error's text on failure, or the value's own text. Several rows build it
    // with describe on an expected object, so they do not need to spell out the JSON.
    std::string outcome;
    // Each Exchange adds one reply after the first and one expected request, in the same position.
    // A composite operation must issue exactly these requests in this order.
    std::vector<Exchange> then = {};  // the composite operations' later exchanges
  };
  // Context object shared by many replies. Some operations drop it, for example get_balance yields
  // only 18446744073709551615. Others keep the slot, as is_blockhash_valid shows with
  // {"slot":77,"value":true}. get_fee_for_message keeps neither and shows {"value":5000}.
  const std::string context = R"({"slot":77,"api_version":"2.1"})";
  // A lineage reply whose outcome is expected to be the very same text. The lineage cases
  // therefore check that this shape is read and written back without change.
  const std::string lineage =
      R"({"lineage":{"workflowNodes":[]},"leaves":[],"truncated":false,"truncationReason":"none",)"
      R"("continuationHints":[]})";
  // Most requests send one object starting with "version":0. getClusterNodes and
  // getSecretSharingPubkey send [null]. getTriggeredTransactions sends positional strings, with
  // the limit as text such as "25". Reply members in snake_case often come back camelCase in the
  // outcome. For example, delegated_balance becomes delegatedBalance in get_stake_account, and
  // fields absent from the reply appear as null.
  const std::vector<Case> cases = {
      {"get_blocks without an end", [](auto& c) { return outcome_of(c.get_blocks(5, std::nullopt)); }, "[5,6,9]",
       "getBlocks", R"([{"version":0,"startSlot":5,"endSlot":null}])", "[5,6,9]"},
      {"get_blocks with an end", [](auto& c) { return outcome_of(c.get_blocks(5, 9)); }, "[]", "getBlocks",
       R"([{"version":0,"startSlot":5,"endSlot":9}])", "[]"},
      {"get_health", [](auto& c) { return outcome_of(c.get_health()); }, R"("ok")", "getHealth",
       R"([{"version":0}])", R"("ok")"},
      {"get_balance", [](auto& c) { return outcome_of(c.get_balance(key())); },
       R"({"context":)" + context + R"(,"value":18446744073709551615})", "getBalance",
       fmt::format(R"([{{"version":0,"address":"{}"}}])", kKey), "18446744073709551615"},
      {"get_block_height", [](auto& c) { return outcome_of(c.get_block_height()); }, "12", "getBlockHeight",
       R"([{"version":0,"minContextSlot":null}])", "12"},
      {"get_block_height_with_config without a slot",
       [](auto& c) { return outcome_of(c.get_block_height_with_config(std::nullopt)); }, "12", "getBlockHeight",
       R"([{"version":0,"minContextSlot":null}])", "12"},
      {"get_block_height_with_config with a slot",
       [](auto& c) { return outcome_of(c.get_block_height_with_config(40)); }, "41", "getBlockHeight",
       R"([{"version":0,"minContextSlot":40}])", "41"},
      {"is_blockhash_valid", [](auto& c) { return outcome_of(c.is_blockhash_valid(sdk::Hash())); },
       R"({"context":)" + context + R"(,"value":true})", "isBlockhashValid",
       R"([{"version":0,"blockhash":"11111111111111111111111111111111"}])", R"({"slot":77,"value":true})"},
      {"get_fee_for_message", [](auto& c) { return outcome_of(c.get_fee_for_message("not even Base58!")); },
       R"({"context":)" + context + R"(,"value":5000})", "getFeeForMessage",
       R"([{"version":0,"message":"not even Base58!"}])", R"({"value":5000})"},
      {"get_fee_for_message without a fee", [](auto& c) { return outcome_of(c.get_fee_for_message("m")); },
       R"({"context":)" + context + R"(,"value":null})", "getFeeForMessage", R"([{"version":0,"message":"m"}])",
       R"({"value":null})"},
      {"get_validator_health", [](auto& c) { return outcome_of(c.get_validator_health()); },
       R"({"status":"healthy"})", "getValidatorHealth", R"([{"version":0}])", R"({"status":"healthy"})"},
      {"get_workflow_lineage at the widest depth",
       [](auto& c) {
         // 4294967295 is the largest 32-bit value, and it must reach the node unchanged as
         // maxDepth. In the next row, leaving max_depth and include_events unset sends both as
         // null rather than omitting them.
         return outcome_of(c.get_workflow_lineage({.signature = "sig", .max_depth = 4294967295u, .include_events = true}));
       },
       lineage, "getWorkflowLineage",
       R"([{"version":0,"signature":"sig","maxDepth":4294967295,"includeEvents":true}])", lineage},
      {"get_workflow_lineage with nothing optional",
       [](auto& c) { return outcome_of(c.get_workflow_lineage({.signature = "s"})); }, lineage,
       "getWorkflowLineage", R"([{"version":0,"signature":"s","maxDepth":null,"includeEvents":null}])", lineage},
      {"get_qiv_missed_duties", [](auto& c) { return outcome_of(c.get_qiv_missed_duties(key(), "n1")); },
       R"({"missedDutiesAtProposalRounds":[3,4]})", "getQivMissedDuties",
       fmt::format(R"([{{"version":0,"creator":"{}","nonce":"n1"}}])", kKey), "[3,4]"},
      {"get_transaction_count", [](auto& c) { return outcome_of(c.get_transaction_count()); },
       R"({"context":)" + context + R"(,"value":3,"version":1})", "getTransactionCount", R"([{"version":0}])", "3"},
      {"get_config_hash_prefix", [](auto& c) { return outcome_of(c.get_config_hash_prefix()); },
       R"({"configHashPrefix":987654321,"version":2})", "getRecentValidatorConfigHash", R"([{"version":0}])",
       "987654321"},
      {"get_connected_validators", [](auto& c) { return outcome_of(c.get_connected_validators()); },
       "[0,4294967295]", "getConnectedValidators", R"([{"version":0}])", "[0,4294967295]"},
      {"get_signatures_for_address without options",
       [](auto& c) { return outcome_of(c.get_signatures_for_address(key(), std::nullopt)); },
       R"([{"signature":"s1","blockHeight":3,"blockTime":-4,"err":null}])", "getSignaturesForAddress",
       fmt::format(R"([{{"version":0,"address":"{}"}}])", kKey),
       R"([{"signature":"s1","blockHeight":3,"blockTime":-4,"err":null}])"},
      {"get_signatures_for_address asks for at most 65535",
       [](auto& c) {
         // A limit of 70000 is above the 16-bit range and is sent as 65535. Only the options that
         // were set appear in "config": here until is present and before is absent.
         return outcome_of(c.get_signatures_for_address(key(), SignaturesForAddressOptions{.until = "u", .limit = 70000}));
       },
       "[]", "getSignaturesForAddress", fmt::format(R"([{{"version":0,"address":"{}","config":{{"limit":65535,"until":"u"}}}}])", kKey),
       "[]"},
      {"get_signatures_for_address with the widest 16-bit limit",
       [](auto& c) {
         // 65535 fits and is sent as given. This row sets before instead of until, so the config
         // holds before and no until. An empty options object in the following row still sends
         // "config":{}, whereas std::nullopt omits config entirely.
         return outcome_of(
             c.get_signatures_for_address(key(), SignaturesForAddressOptions{.before = "b", .limit = 65535}));
       },
       "[]", "getSignaturesForAddress",
       fmt::format(R"([{{"version":0,"address":"{}","config":{{"limit":65535,"before":"b"}}}}])", kKey), "[]"},
      {"get_signatures_for_address with empty options",
       [](auto& c) { return outcome_of(c.get_signatures_for_address(key(), SignaturesForAddressOptions{})); },
       "[]", "getSignaturesForAddress", fmt::format(R"([{{"version":0,"address":"{}","config":{{}}}}])", kKey),
       "[]"},
      {"get_epoch_info", [](auto& c) { return outcome_of(c.get_epoch_info()); },
       R"({"absoluteSlot":1,"blockHeight":2,"epoch":3,"slotIndex":4,"slotsInEpoch":5})", "getEpochInfo",
       R"([{"version":0,"config":{"minContextSlot":null}}])",
       R"({"epoch":3,"slotIndex":4,"slotsInEpoch":5,"absoluteSlot":1,"blockHeight":2,"transactionCount":null})"},
      {"get_transactions without options", [](auto& c) { return outcome_of(c.get_transactions(std::nullopt)); },
       R"({"context":)" + context +
           R"(,"value":[{"signature":"a","slot":1,"blockHeight":9,"blockTime":-1,)"
           R"("err":{"InstructionError":[0, "Custom"]},"memo":"m","version":"legacy"},)"
           R"({"signature":"b","slot":2,"blockHeight":9,"err":null},)"
           R"({"signature":"c","slot":3,"blockHeight":9,"err":"AccountInUse"},)"
           R"({"signature":"d","slot":4,"blockHeight":9}]})",
       "getTransactions", R"([{"version":0}])",
       R"([{"signature":"a","slot":1,"blockTime":-1,"err":"{\"InstructionError\":[0,\"Custom\"]}","version":"legacy"},)"
       R"({"signature":"b","slot":2,"blockTime":null,"err":null,"version":null},)"
       R"({"signature":"c","slot":3,"blockTime":null,"err":"\"AccountInUse\"","version":null},)"
       R"({"signature":"d","slot":4,"blockTime":null,"err":null,"version":null}])"},
      {"get_transactions asks for at most 65535",
       [](auto& c) { return outcome_of(c.get_transactions(TransactionsOptions{.before = "b", .limit = 70000})); },
       R"({"context":)" + context + R"(,"value":[]})", "getTransactions",
       R"([{"version":0,"config":{"limit":65535,"before":"b"}}])", "[]"},
      {"get_transactions with a limit whose low 16 bits are 0",
       [](auto& c) { return outcome_of(c.get_transactions(TransactionsOptions{.limit = 65536})); },
       R"({"context":)" + context + R"(,"value":[]})", "getTransactions",
       R"([{"version":0,"config":{"limit":65535}}])", "[]"},
      {"get_transactions with the widest 32-bit limit",
       [](auto& c) { return outcome_of(c.get_transactions(TransactionsOptions{.limit = 4294967295u})); },
       R"({"context":)" + context + R"(,"value":[]})", "getTransactions",
       R"([{"version":0,"config":{"limit":65535}}])", "[]"},
      {"get_transactions with the widest 16-bit limit",
       [](auto& c) { return outcome_of(c.get_transactions(TransactionsOptions{.limit = 65535})); },
       R"({"context":)" + context + R"(,"value":[]})", "getTransactions",
       R"([{"version":0,"config":{"limit":65535}}])", "[]"},
      {"get_stake_account of no stake account", [](auto& c) { return outcome_of(c.get_stake_account(key())); },
       R"({"context":)" + context + R"(,"value":null})", "getStakeAccount",
       fmt::format(R"([{{"version":0,"pubkey":"{}","use_frozen":false}}])", kKey), "null"},
      {"get_stake_account", [](auto& c) { return outcome_of(c.get_stake_account(key())); },
       R"({"context":)" + context +
           R"(,"value":{"state":"unbonding","nubrels":10,"delegated_balance":6,"undelegated_balance":4,)"
           R"("activation_requested":2,"validator":"v","admin_authority":"a","withdraw_authority":"w"}})",
       "getStakeAccount", fmt::format(R"([{{"version":0,"pubkey":"{}","use_frozen":false}}])", kKey),
       R"({"state":"unbonding","nubrels":10,"delegatedBalance":6,"undelegatedBalance":4,"activationRequested":2,)"
       R"("deactivationRequested":null,"validator":"v","adminAuthority":"a","withdrawAuthority":"w",)"
       R"("rewardReceiver":null})"},
      {"get_cluster_nodes", [](auto& c) { return outcome_of(c.get_cluster_nodes()); },
       R"({"version":3,"nodes":[{"stake":8,"address":"/ip4/1.2.3.4/tcp/1","hostname":"h","authorityPubkey":"a",)"
       R"("protocolPubkey":"p","networkPubkey":"n","lastCommittedRound":4294967295}]})",
       "getClusterNodes", "[null]",
       R"([{"stake":8,"address":"/ip4/1.2.3.4/tcp/1","hostname":"h","authorityPubkey":"a","protocolPubkey":"p",)"
       R"("networkPubkey":"n","lastCommittedRound":4294967295}])"},
      {"get_validator_accounts", [](auto& c) { return outcome_of(c.get_validator_accounts(true)); },
       R"({"context":)" + context + R"(,"value":[],"epoch":3})", "getValidatorAccounts",
       R"([{"version":0,"use_frozen":true}])", "[]"},
      {"get_token_account_balance", [](auto& c) { return outcome_of(c.get_token_account_balance(key())); },
       R"({"context":)" + context + R"(,"value":{"amount":"100","decimals":2,"uiAmount":1.0,"uiAmountString":"1"}})",
       "getTokenAccountBalance", fmt::format(R"([{{"version":0,"address":"{}"}}])", kKey),
       R"({"amount":"100","decimals":2,"uiAmountString":"1"})"},
      {"get_connected_full_nodes", [](auto& c) { return outcome_of(c.get_connected_full_nodes()); },
       R"([["k1",18446744073709551615],["k2",7]])", "getConnectedFullNodes", R"([{"version":0}])",
       R"([{"publicKey":"k1","connectedMs":18446744073709551615},{"publicKey":"k2","connectedMs":7}])"},
      {"get_minimum_balance_for_rent_exemption",
       [](auto& c) { return outcome_of(c.get_minimum_balance_for_rent_exemption(165)); }, "2039280",
       "getMinimumBalanceForRentExemption", R"([{"version":0,"data_length":165}])", "2039280"},
      {"get_validator_accounts keeps seven fields",
       [](auto& c) { return outcome_of(c.get_validator_accounts(false)); },
       R"({"context":)" + context +
           R"(,"value":[{"commission":3,"pubkey":"p","signing_key":"s","withdrawal_key":"w","stake":9,)"
           R"("address":"/ip4/1.2.3.4/tcp/8000","subdag_sync_address":"/ip4/1.2.3.4/udp/8001","hostname":"h",)"
           R"("authority_key":"a","protocol_key":"r","network_key":"n","registration_time":-1,"last_update":2,)"
           R"("unbonding_periods":{"4":5},"lockup_period":6,"commission_rate":7,"new_commission_rate":null}],)"
           R"("epoch":3,"timestamp":4})",
       "getValidatorAccounts", R"([{"version":0,"use_frozen":false}])",
       R"([{"commission":3,"pubkey":"p","signingKey":"s","withdrawalKey":"w","stake":9,)"
       R"("address":"/ip4/1.2.3.4/tcp/8000","subdagSyncAddress":"/ip4/1.2.3.4/udp/8001"}])"},
      {"get_transaction", [](auto& c) { return outcome_of(c.get_transaction(signature())); },
       fmt::format(R"({{"context":{},"block_height":5,"block_time":-3,"transaction":{{"signatures":["{}"],)"
                   R"("message":{{"accountKeys":["{}"],"header":{{"numRequiredSignatures":1,)"
                   R"("numReadonlySignedAccounts":0,"numReadonlyUnsignedAccounts":1}},)"
                   R"("instructions":[{{"accounts":[0,0],"data":"3Bxs","programIdIndex":0}}]}},"validFrom":7}},)"
                   R"("meta":{{"err":null,"fee":5000,"logMessages":["l"],"innerInstructions":)"
                   R"([{{"instructionIndex":0,"instruction":{{"accounts":[],"data":"","programIdIndex":0}}}}],)"
                   R"("computeUnitsConsumed":9}}}})",
                   context, kSig, kKey),
       "getTransaction", fmt::format(R"([{{"version":0,"signature":"{}"}}])", kSig),
       describe(types::TransactionResponse{
           .block_height = 5,
           .block_time = -3,
           .meta = {.fee = 5000,
                    .err = std::nullopt,
                    .log_messages = std::vector<std::string>{"l"},
                    .inner_instructions = std::vector<types::InnerInstruction>{{.instruction_index = 0,
                                                                                .instruction = {}}},
                    .compute_units_consumed = 9},
           .transaction = {.signatures = {signature()},
                           .message = {.header = {1, 0, 1},
                                       .account_keys = {key()},
                                       .instructions = {{.program_id_index = 0, .accounts = {0, 0}, .data = "3Bxs"}}},
                           .valid_from = 7}})},
      {"request_airdrop", [](auto& c) { return outcome_of(c.request_airdrop(key(), 1000)); }, "\"" + kSig + "\"",
       "requestAirdrop", fmt::format(R"([{{"version":0,"pubkey":"{}","nubrels":1000}}])", kKey), kSig},
      {"send_transaction without options",
       [](auto& c) { return outcome_of(c.send_transaction({1, 2, 3}, std::nullopt)); }, "\"" + kSig + "\"",
       "sendTransaction",
       R"([{"version":0,"transaction":"AQID","config":{"encoding":"base64","maxRetries":0,"minContextSlot":null,)"
       R"("skipPreflight":true,"waitForExecution":false}}])",
       kSig},
      {"send_transaction with options",
       [](auto& c) {
         // The bytes 0xff, 0xfe are base64 "//4=". max_retries 4294967295 goes out unchanged.
         // Compare the row without options: it shows the defaults maxRetries 0, skipPreflight true
         // and waitForExecution false, with minContextSlot null in both.
         return outcome_of(c.send_transaction({0xff, 0xfe}, SendOptions{.max_retries = 4294967295u,
                                                                        .skip_preflight = false,
                                                                        .wait_for_execution = true}));
       },
       "\"" + kSig + "\"", "sendTransaction",
       R"([{"version":0,"transaction":"//4=","config":{"encoding":"base64","maxRetries":4294967295,)"
       R"("minContextSlot":null,"skipPreflight":false,"waitForExecution":true}}])",
       kSig},
      {"send_transaction of no bytes", [](auto& c) { return outcome_of(c.send_transaction({}, std::nullopt)); },
       "\"" + kSig + "\"", "sendTransaction",
       R"([{"version":0,"transaction":"","config":{"encoding":"base64","maxRetries":0,"minContextSlot":null,)"
       R"("skipPreflight":true,"waitForExecution":false}}])",
       kSig},
      {"confirm_transaction", [](auto& c) { return outcome_of(c.confirm_transaction(kSig, ConfirmOptions{3, 0})); },
       fmt::format(R"({{"context":{},"block_height":0,"transaction":{{"signatures":[],"message":{{"accountKeys":[],)"
                   R"("header":{{"numRequiredSignatures":0,"numReadonlySignedAccounts":0,)"
                   R"("numReadonlyUnsignedAccounts":0}},"instructions":[]}},"validFrom":0}},"meta":{{"fee":0}}}})",
                   context),
       "getTransaction", fmt::format(R"([{{"version":0,"signature":"{}"}}])", kSig),
       fmt::format(R"({{"signature":"{}","executed":true,"err":null}})", kSig),
       {{fmt::format(R"({{"context":{},"block_height":8,"transaction":{{"signatures":[],"message":{{"accountKeys":[],)"
                     R"("header":{{"numRequiredSignatures":0,"numReadonlySignedAccounts":0,)"
                     R"("numReadonlyUnsignedAccounts":0}},"instructions":[]}},"validFrom":0}},"meta":{{"fee":0}}}})",
                     context),
         "getTransaction", fmt::format(R"([{{"version":0,"signature":"{}"}}])", kSig)}}},
      {"request_airdrop_and_confirm", [](auto& c) { return outcome_of(c.request_airdrop_and_confirm(key(), 7)); },
       "\"" + kSig + "\"", "requestAirdrop", fmt::format(R"([{{"version":0,"pubkey":"{}","nubrels":7}}])", kKey),
       fmt::format(R"({{"signature":"{}","executed":false,"err":"\"AccountInUse\""}})", kSig),
       {{fmt::format(R"({{"context":{},"block_height":0,"transaction":{{"signatures":[],"message":{{"accountKeys":[],)"
                     R"("header":{{"numRequiredSignatures":0,"numReadonlySignedAccounts":0,)"
                     R"("numReadonlyUnsignedAccounts":0}},"instructions":[]}},"validFrom":0}},)"
                     R"("meta":{{"fee":0,"err":"AccountInUse"}}}})",
                     context),
         "getTransaction", fmt::format(R"([{{"version":0,"signature":"{}"}}])", kSig)}}},
      {"send_and_confirm_transaction never waits for execution",
       [](auto& c) {
         // One attempt with no wait between attempts. The send goes out with waitForExecution
         // false even though the call confirms afterwards. The single getTransaction gets a null
         // result, so the outcome is the timeout error "after 1 attempts" naming kSig.
         return outcome_of(c.send_and_confirm_transaction(
             {1}, SendAndConfirmOptions{.max_retries = 2, .skip_preflight = false, .max_attempts = 1, .interval_ms = 0}));
       },
       "\"" + kSig + "\"", "sendTransaction",
       R"([{"version":0,"transaction":"AQ==","config":{"encoding":"base64","maxRetries":2,"minContextSlot":null,)"
       R"("skipPreflight":false,"waitForExecution":false}}])",
       "error: RPC error: Transaction confirmation timed out after 1 attempts: " + kSig,
       {{"null", "getTransaction", fmt::format(R"([{{"version":0,"signature":"{}"}}])", kSig)}}},
      {"get_account_info", [](auto& c) { return outcome_of(c.get_account_info(key())); },
       R"({"context":)" + context + R"(,"value":)" + kAccount + "}", "getAccountInfo",
       fmt::format(R"([{{"version":0,"address":"{}","config":{{"dataSlice":null,"minContextSlot":null}}}}])", kKey),
       describe(account())},
      {"get_account_info of no account", [](auto& c) { return outcome_of(c.get_account_info(key())); },
       R"({"context":)" + context + R"(,"value":null})", "getAccountInfo",
       fmt::format(R"([{{"version":0,"address":"{}","config":{{"dataSlice":null,"minContextSlot":null}}}}])", kKey),
       fmt::format("error: RPC error: Account does not exist: {}", kKey)},
      {"get_multiple_accounts of no keys", [](auto& c) { return outcome_of(c.get_multiple_accounts({})); },
       R"({"context":)" + context + R"(,"value":[null]})", "getMultipleAccounts",
       R"([{"version":0,"addresses":[]}])", "[null]"},
      {"get_multiple_accounts keeps missing accounts in place",
       [](auto& c) { return outcome_of(c.get_multiple_accounts({key(), sdk::Pubkey()})); },
       R"({"context":)" + context + R"(,"value":[null,)" + kAccount + "]}", "getMultipleAccounts",
       fmt::format(R"([{{"version":0,"addresses":["{}","11111111111111111111111111111111"]}}])", kKey),
       "[null," + describe(account()) + "]"},
      {"get_accounts_by_owner with nothing optional",
       [](auto& c) { return outcome_of(c.get_accounts_by_owner(key(), std::nullopt, std::nullopt)); },
       fmt::format(R"({{"context":{},"value":[{{"pubkey":"{}","account":{}}}],)"
                   R"("pagination":{{"has_more":true,"next_cursor":"c2"}}}})",
                   context, kKey, kAccount),
       "getAccountsByOwner",
       fmt::format(R"([{{"version":0,"owner":"{}","filter":{{"type":"programAccounts"}},"config":{{}}}}])", kKey),
       fmt::format(R"([[{{"pubkey":{},"account":{}}}],{{"hasMore":true,"nextCursor":"c2"}}])",
                   key().to_json().dump(), describe(account()))},
      {"get_accounts_by_owner of token accounts, paged",
       [](auto& c) {
         // TokenAccounts without a mint writes only "type":"tokenAccounts" in the filter. The
         // config carries limit 3 and after c1. The reply has no pagination member, so the second
         // element of the outcome is null, giving "[[],null]".
         return outcome_of(c.get_accounts_by_owner(key(), TokenAccounts{}, OwnerAccountsConfig{.limit = 3, .after = "c1"}));
       },
       R"({"context":)" + context + R"(,"value":[]})", "getAccountsByOwner",
       fmt::format(R"([{{"version":0,"owner":"{}","filter":{{"type":"tokenAccounts"}},)"
                   R"("config":{{"limit":3,"after":"c1"}}}}])",
                   kKey),
       "[[],null]"},
      {"get_accounts_by_owner of one mint's token accounts",
       [](auto& c) {
         // An empty OwnerAccountsConfig still sends "config":{}. The mint is written inside the
         // filter. A pagination with has_more false and no next_cursor comes back as hasMore false
         // with nextCursor null.
         return outcome_of(c.get_accounts_by_owner(key(), TokenAccounts{.mint = "m"}, OwnerAccountsConfig{}));
       },
       R"({"context":)" + context + R"(,"value":[],"pagination":{"has_more":false}})", "getAccountsByOwner",
       fmt::format(R"([{{"version":0,"owner":"{}","filter":{{"type":"tokenAccounts","mint":"m"}},"config":{{}}}}])",
                   kKey),
       R"([[],{"hasMore":false,"nextCursor":null}])"},
      {"get_all_accounts without a config", [](auto& c) { return outcome_of(c.get_all_accounts(std::nullopt)); },
       R"({"context":)" + context + R"(,"value":[{"pubkey":"not parsed","account":)" + kAccount + "}]}",
       "getAllAccounts", R"([{"version":0}])",
       R"([{"pubkey":"not parsed","account":)" + describe(account()) + "}]"},
      {"get_all_accounts with a config",
       [](auto& c) {
         // The config's fields are written in camelCase, so include_data becomes includeData. The
         // unset config in the row above sends only {"version":0}.
         return outcome_of(c.get_all_accounts(
             api::get_all_accounts::GetAllAccountsConfig{.encoding = "base64", .include_data = false}));
       },
       R"({"context":)" + context + R"(,"value":[]})", "getAllAccounts",
       R"([{"version":0,"config":{"encoding":"base64","includeData":false}}])", "[]"},
      {"get_qiv_requests", [](auto& c) { return outcome_of(c.get_qiv_requests(key(), std::nullopt)); },
       R"({"qiv_requests":[{"creator":"c","nonce":"n","isActive":true,"description":"d","updateFrequency":"1h",)"
       R"("startingTimestamp":"t0","createdAt":"t1","validatorsPerDuty":3,"qivRequestDelayMs":250,)"
       R"("duties":[{"targetTimestamp":"t2","assignedValidators":["v1","v2"]}]}]})",
       "getQivRequests", fmt::format(R"([{{"version":0,"creator":"{}","nonce":null}}])", kKey),
       R"([{"creator":"c","nonce":"n","isActive":true,"description":"d","updateFrequency":"1h",)"
       R"("startingTimestamp":"t0","createdAt":"t1","validatorsPerDuty":3,"qivRequestDelayMs":250,)"
       R"("duties":[{"targetTimestamp":"t2","assignedValidators":["v1","v2"]}]}])"},
      {"get_qiv_requests of one nonce", [](auto& c) { return outcome_of(c.get_qiv_requests(key(), "n")); },
       R"({"qiv_requests":[]})", "getQivRequests",
       fmt::format(R"([{{"version":0,"creator":"{}","nonce":"n"}}])", kKey), "[]"},
      {"get_subscription", [](auto& c) { return outcome_of(c.get_subscription(key(), "n")); },
       R"({"context":)" + context +
           R"(,"subscription":{"kind":"OneShot","topic":"t","instructions":[{"program_id":"p",)"
           R"("accounts":[{"pubkey":"a","is_signer":true,"is_writable":false}],"data":[1,255]}],)"
           R"("subscriber":"s","event_account":null,"timestamp_range":[1,2]}})",
       "getSubscription", fmt::format(R"([{{"version":0,"subscriber":"{}","nonce":"n"}}])", kKey),
       R"({"kind":"OneShot","topic":"t","instructions":[{"program_id":"p",)"
       R"("accounts":[{"pubkey":"a","is_signer":true,"is_writable":false}],"data":[1,255]}],)"
       R"("subscriber":"s","event_account":null,"timestamp_range":[1,2]})"},
      {"get_signature_statuses carry the reply's slot",
       [](auto& c) { return outcome_of(c.get_signature_statuses({signature(), sdk::Signature()})); },
       R"({"context":{"slot":77},"value":[{"slot":5,"err":null,"executed":true},)"
       R"({"slot":6,"err":"AccountInUse","executed":false}]})",
       "getSignatureStatuses",
       fmt::format(R"([{{"version":0,"signatures":["{}","{}"]}}])", kSig, sdk::Signature().to_string()),
       R"([{"slot":77,"executed":true,"err":null},{"slot":77,"executed":false,"err":"Account in use"}])"},
      {"get_triggered_transactions without a limit",
       [](auto& c) { return outcome_of(c.get_triggered_transactions(key(), std::nullopt)); },
       R"({"transactions":[{"signature":"s","blockNumber":4}]})", "getTriggeredTransactions",
       fmt::format(R"(["{}"])", kKey), R"([{"signature":"s","blockNumber":4}])"},
      {"get_triggered_transactions with a limit of 0",
       [](auto& c) { return outcome_of(c.get_triggered_transactions(key(), 0)); }, R"({"transactions":[]})",
       "getTriggeredTransactions", fmt::format(R"(["{}","0"])", kKey), "[]"},
      {"get_triggered_transactions with a limit of 25",
       [](auto& c) { return outcome_of(c.get_triggered_transactions(key(), 25)); },
       R"({"version":1,"transactions":[]})", "getTriggeredTransactions", fmt::format(R"(["{}","25"])", kKey), "[]"},
      {"get_secret_sharing_pubkey", [](auto& c) { return outcome_of(c.get_secret_sharing_pubkey()); },
       R"({"pubkey":"not checked","epoch":7})", "getSecretSharingPubkey", "[null]", "not checked in epoch 7"},
      {"get_block with full details", [](auto& c) { return outcome_of(c.get_block(7, std::nullopt)); },
       R"({"blockhash":"h","blockHeight":7,"blockTime":-5,"transactions":[]})", "getBlock",
       R"([{"version":0,"blockHeight":7,"config":{"transactionDetails":"full"}}])",
       R"({"blockhash":"h","blockHeight":7,"blockTime":-5,"transactions":[],"signatures":null})"},
      {"get_block with signatures", [](auto& c) { return outcome_of(c.get_block(8, "signatures")); },
       R"({"value":{"blockhash":"h","blockHeight":8,"blockTime":1,"signatures":["a","b"]}})", "getBlock",
       R"([{"version":0,"blockHeight":8,"config":{"transactionDetails":"signatures"}}])",
       R"({"blockhash":"h","blockHeight":8,"blockTime":1,"transactions":null,"signatures":["a","b"]})"},
      {"get_block with no details", [](auto& c) { return outcome_of(c.get_block(9, "none")); },
       R"({"blockHeight":9,"blockTime":1})", "getBlock",
       R"([{"version":0,"blockHeight":9,"config":{"transactionDetails":"none"}}])",
       R"({"blockhash":"","blockHeight":9,"blockTime":1,"transactions":null,"signatures":null})"},
      {"get_block with details in capitals", [](auto& c) { return outcome_of(c.get_block(9, "NONE")); },
       R"({"blockHeight":9,"blockTime":1})", "getBlock",
       R"([{"version":0,"blockHeight":9,"config":{"transactionDetails":"full"}}])",
       "error: RPC error: missing or invalid block field: transactions"},
      {"send_admin_transaction",
       [](auto& c) {
         // The epoch change is written in camelCase with every consensus setting present. Unset
         // settings are sent as null, as maxTransactionsInBlockBytes shows. num_leaders_per_round
         // 4294967295 passes unchanged, and the empty hostname and network_key stay "". The next
         // row sends no validators as [] and no settings as consensusConfig null.
         return outcome_of(c.send_admin_transaction(types::SubmitEpochChangeRequest{
             .new_epoch = 4,
             .validators = {{.stake = 10,
                             .consensus_address = "/ip4/10.0.0.1/udp/9000",
                             .subdag_sync_address = "/dns/sync.example/tcp/9001",
                             .network_service_address = "/ip4/10.0.0.1/tcp/8899/http",
                             .hostname = "",
                             .authority_key = "a",
                             .protocol_key = "p",
                             .network_key = "",
                             .signing_key = "s"}},
             .consensus_config = types::EpochConsensusConfigRequest{.num_leaders_per_round = 4294967295u,
                                                                    .gc_depth = 50}}));
       },
       R"({"success":true})", "submitEpochChange",
       R"([{"version":0,"newEpoch":4,"validators":[{"stake":10,"consensusAddress":"/ip4/10.0.0.1/udp/9000",)"
       R"("subdagSyncAddress":"/dns/sync.example/tcp/9001","networkServiceAddress":"/ip4/10.0.0.1/tcp/8899/http",)"
       R"("hostname":"","authorityKey":"a","protocolKey":"p","networkKey":"","signingKey":"s"}],)"
       R"("consensusConfig":{"numLeadersPerRound":4294967295,"maxTransactionsInBlockBytes":null,)"
       R"("maxNumTransactionsInBlock":null,"maxTransactionSizeBytes":null,"gcDepth":50,"zstdCompression":null}}])",
       R"({"success":true})"},
      {"send_admin_transaction of no validators and no settings",
       [](auto& c) { return outcome_of(c.send_admin_transaction(types::SubmitEpochChangeRequest{.new_epoch = 5})); },
       R"({"success":false})", "submitEpochChange",
       R"([{"version":0,"newEpoch":5,"validators":[],"consensusConfig":null}])", R"({"success":false})"},
  };
  // Replies and expectations are built side by side. Reply i is therefore what the node gives to
  // the i-th request, and that request must match expectation i.
  for (const Case& c : cases) {
    // Labels any failure below with the case's name, since all cases run inside one test.
    SCOPED_TRACE(c.name);
    // reply_with wraps the result as {"jsonrpc":"2.0","id":1,"result":...}. The node answers these
    // replies in turn and repeats the last one.
    std::vector<std::string> replies = {reply_with(c.result)};
    std::vector<std::pair<std::string, std::string>> expected = {{c.method, c.params}};
    for (const Exchange& next : c.then) {
      replies.push_back(reply_with(next.result));
      expected.emplace_back(next.method, next.params);
    }
    // Filled by exchange with what the node recorded under a tag of its own. The tag comes from
    // incrementing next_tag_, so requests from earlier cases cannot appear here.
    std::vector<std::pair<std::string, std::string>> requests;
    // The outcome is compared as text. exchange also fills requests before the next line reads it.
    EXPECT_EQ(exchange(c.operation, replies, &requests), c.outcome);
    // Equality of vectors of pairs checks both the count and the order of the requests, so an
    // extra or missing later exchange fails here.
    EXPECT_EQ(requests, expected);
  }
}

// Builds the RPC failure a case expects. status is empty where the test expects the node's HTTP
// status to play no part, and code and message come from the JSON-RPC error or the client's own
// wording.
TavroError rpc_error(std::optional<std::uint16_t> status, std::int64_t code, std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = status, .code = code, .message = std::move(message)});
}

// What the exchange reports reaches the caller with nothing added, on the
// operations that return the reply and on those that take a part of it.
TEST_F(RpcOperationsTest, HandFailuresOnUnchanged) {
  // status is the HTTP status the node answers with, reply is the body it sends verbatim, and
  // expected is the single error both operations must report.
  struct Case {
    const char* name;
    int status;
    std::string reply;
    TavroError expected;
  };
  // Traced against the expectations: an error's data is added after the message as " (data: ...)",
  // and the text "null" keeps its quotes. A 500 status is kept beside code 7 and "down", while a
  // 200 leaves status empty. A missing result gives code 0. A non-JSON body gives a network error,
  // not an RPC error.
  const std::vector<Case> cases = {
      {"a JSON-RPC error with data", 200,
       R"({"error":{"code":-32602,"message":"Invalid params","data":{"why":"bad"}}})",
       rpc_error(std::nullopt, -32602, R"(Invalid params (data: {"why":"bad"}))")},
      {"a JSON-RPC error whose data is the text null", 200, R"({"error":{"code":1,"message":"m","data":"null"}})",
       rpc_error(std::nullopt, 1, R"(m (data: "null"))")},
      {"a failed status", 500, R"({"error":{"code":7,"message":"down"}})", rpc_error(500, 7, "down")},
      {"no result", 200, R"({"id":1})", rpc_error(std::nullopt, 0, "Missing 'result' field in response")},
      {"a body that is not JSON", 200, "<html>", TavroError::network("error decoding response body")},
  };
  // Each case gets a fresh client on its own URL, so nothing left from the previous reply carries
  // over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The /reply route answers every request with this status and body. The body is
    // percent-encoded so its braces, quotes and angle brackets survive the query string.
    const std::string url = node_->url(fmt::format("/reply?status={}&body={}", c.status, percent_encode(c.reply)));
    auto rpc = client(url);
    // get_balance takes the value out of a context/value reply, while get_blocks takes the result
    // as it is. Both must produce the identical error, so the failure has to surface before either
    // operation reads its own part of the reply.
    const auto balance = run(rpc->get_balance(key()));
    // run gives an empty optional when the call did not finish, which describe shows as "timed
    // out". That must not happen here.
    ASSERT_TRUE(balance);
    // On mismatch, prints the error's debug text or notes that a value arrived instead, because
    // the Result comparison alone would not show which.
    EXPECT_EQ(*balance, Result<std::uint64_t>(fail(c.expected)))
        << (balance->has_value() ? "a value" : balance->error().debug());
    const auto blocks = run(rpc->get_blocks(1, std::nullopt));
    ASSERT_TRUE(blocks);
    EXPECT_EQ(*blocks, Result<std::vector<std::uint64_t>>(fail(c.expected)));
  }
  // A result of the wrong shape fails in the typed reading.
  auto rpc = client(node_->url(fmt::format("/reply?status=200&body={}", percent_encode(R"({"result":"5"})"))));
  const auto balance = run(rpc->get_balance(key()));
  // The call must finish and must fail. A parse failure is reported as an RPC error, not a network
  // error.
  ASSERT_TRUE(balance && !balance->has_value());
  EXPECT_EQ(balance->error().kind(), ErrorKind::Rpc);
  // Only the prefix is checked, because the rest of the message is the parser's own wording. The
  // full text is printed if the check fails.
  EXPECT_TRUE(balance->error().to_string().starts_with("RPC error: Failed to parse result: "))
      << balance->error().to_string();
}

// Each call runs inside one span "call" that names its method, entered only
// while the exchange runs; the span changes nothing about the outcome.
TEST_F(RpcOperationsTest, RunEachCallInsideACallSpan) {
  // A 503 status with the non-JSON body "down". The expected error carries 503 both as status and
  // as code, with the body as message. This differs from the 200 "<html>" case above, which gives
  // a network error.
  const std::string url = node_->url(fmt::format("/reply?status=503&body={}", percent_encode("down")));
  const auto expected = Result<std::uint64_t>(fail(rpc_error(503, 503, "down")));
  {
    // Collects records at Info and above for the client's log target while it lives. The braces
    // end this capture before the next block starts its own.
    diag::Capture capture(diag::Level::Info, std::string(kClientLogTarget));
    // The outcome must match what an uncaptured call returns at the end of the test, so capturing
    // does not change the result.
    EXPECT_EQ(run(client(url)->get_balance(key())), expected);
    const auto entries = capture.entries();
    // Without any entries, the front() and back() reads below would be invalid, so the test stops
    // here.
    ASSERT_FALSE(entries.empty());
    const auto& open = entries.front();
    EXPECT_EQ(open.kind, diag::RecordKind::SpanOpen);
    EXPECT_EQ(open.level, diag::Level::Info);
    // The target text must equal this literal, which ties kClientLogTarget's value to what the
    // span reports.
    EXPECT_EQ(open.target, "tavro_cdk::rpc::client");
    EXPECT_EQ(open.message, "call");
    // Exactly one field, so the span records the method name and nothing about params or the
    // reply.
    ASSERT_EQ(open.fields.size(), 1u);
    EXPECT_EQ(open.fields[0].name, "method");
    EXPECT_EQ(open.fields[0].value, "getBalance");
    EXPECT_EQ(entries.back().kind, diag::RecordKind::SpanClose);

    // Entered before sending and again when the reply is in, left in
    // between; the failed status is logged inside it.
    std::vector<diag::RecordKind> kinds;
    // Each span record (open, enter, exit, close) must carry the open's span_id. Log records are
    // left out of that check.
    for (const auto& entry : entries) {
      if (entry.kind != diag::RecordKind::Log) {
        EXPECT_EQ(entry.span_id, open.span_id);
      }
      kinds.push_back(entry.kind);
    }
    using enum diag::RecordKind;
    // Expected order: open; enter to send; exit while waiting; enter again once the reply is in;
    // log the failed status inside the span; exit; close. Any added or reordered record fails this
    // comparison.
    EXPECT_EQ(kinds, (std::vector{SpanOpen, SpanEnter, SpanExit, SpanEnter, Log, SpanExit, SpanClose}));
  }
  {
    // Two calls, two unrelated spans.
    diag::Capture capture(diag::Level::Info, std::string(kClientLogTarget));
    // The same client makes both calls, so any difference between the spans comes from the calls,
    // not from two clients.
    auto rpc = client(url);
    EXPECT_EQ(run(rpc->get_balance(key())), expected);
    EXPECT_EQ(run(rpc->get_block_height()), Result<std::uint64_t>(fail(rpc_error(503, 503, "down"))));
    // Pairs of span id and first field value, which is the method name, one pair per span opened
    // during the two calls.
    std::vector<std::pair<std::uint64_t, std::string>> opened;
    for (const auto& entry : capture.entries()) {
      if (entry.kind == diag::RecordKind::SpanOpen) {
        opened.emplace_back(entry.span_id, entry.fields.at(0).value);
      }
    }
    // Each call must open exactly one span.
    ASSERT_EQ(opened.size(), 2u);
    // Different ids show the second call opens a new span instead of reusing the first. The second
    // span names getBlockHeight.
    EXPECT_NE(opened[0].first, opened[1].first);
    EXPECT_EQ(opened[1].second, "getBlockHeight");
  }
  // No span for a subscriber that wants less than INFO or another target,
  // nor without one; the outcome is the same every time.
  for (const auto& [level, target] : {std::pair{diag::Level::Warn, std::string(kClientLogTarget)},
                                      std::pair{diag::Level::Trace, std::string("tavro_cdk::other")}}) {
    // Each capture lives for one loop pass, so what it collects belongs only to that pass's call.
    diag::Capture capture(level, target);
    EXPECT_EQ(run(client(url)->get_balance(key())), expected);
    for (const auto& entry : capture.entries()) {
      // Only log records may reach these captures. A span open, enter, exit or close here would
      // fail the check.
      EXPECT_EQ(entry.kind, diag::RecordKind::Log);
    }
  }
  // With no capture at all the call must still return the same error, so the span machinery does
  // not alter the outcome.
  EXPECT_EQ(run(client(url)->get_balance(key())), expected);
}

}  // namespace
}  // namespace tavro::cdk::rpc
