#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/types/account.hpp"
#include "cdk/types/cluster.hpp"
#include "cdk/types/qiv.hpp"
#include "cdk/types/transaction.hpp"
#include "json/text_reader.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::cdk::types;

// A key or signature whose byte i is first + i, and the array text it is
// written as.
template <class T>
T patterned(std::uint8_t first) {
  typename T::Bytes bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(first + i);
  }
  return T(bytes);
}

template <class T>
std::string patterned_text(std::uint8_t first) {
  std::vector<int> bytes;
  for (std::size_t i = 0; i < T::kSize; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(first + i));
  }
  return fmt::format("[{}]", fmt::join(bytes, ","));
}

const std::string kZeroKey = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";

AccountInfo account(std::uint64_t nubrel) {
  return AccountInfo{.nubrel = nubrel,
                     .owner = sdk::Pubkey(),
                     .data = {"AQI=", "base64"},
                     .executable = true,
                     .rent_epoch = 18446744073709551615u,
                     .space = 2};
}
std::string account_text(std::uint64_t nubrel) {
  return R"({"nubrel":)" + std::to_string(nubrel) + R"(,"owner":)" + kZeroKey +
         R"(,"data":["AQI=","base64"],"executable":true,"rentEpoch":18446744073709551615,"space":2})";
}

struct WriteCase {
  std::string_view what;
  json::Value written;
  std::string expected;
};

TEST(ResultRecords, WrittenWithEveryKeyInOrder) {
  const std::vector<std::optional<AccountInfo>> accounts = {account(1), std::nullopt, account(3)};
  const std::vector<OwnerAccount> owned = {{.pubkey = patterned<sdk::Pubkey>(1), .account = account(5)}};
  const std::vector<AllAccountsEntry> all = {
      {.pubkey = "11111111111111111111111111111111", .account = account(5)}};
  const std::vector<std::optional<SignatureStatus>> statuses = {
      SignatureStatus{.slot = 4, .executed = true, .err = std::nullopt}, std::nullopt,
      SignatureStatus{.slot = 5, .executed = false, .err = R"({"InstructionError":[0,"InvalidData"]})"}};
  const CompiledInstruction instruction{.program_id_index = 2, .accounts = {0, 1, 255}, .data = "3Bxs"};
  const TransactionData data{
      .signatures = {patterned<sdk::Signature>(0), patterned<sdk::Signature>(100)},
      .message = {.header = {.num_required_signatures = 2,
                             .num_readonly_signed_accounts = 0,
                             .num_readonly_unsigned_accounts = 1},
                  .account_keys = {patterned<sdk::Pubkey>(1), patterned<sdk::Pubkey>(200)},
                  .instructions = {instruction}},
      .valid_from = -5};
  const std::string data_text =
      R"({"signatures":[)" + patterned_text<sdk::Signature>(0) + "," + patterned_text<sdk::Signature>(100) +
      R"(],"message":{"header":{"numRequiredSignatures":2,"numReadonlySignedAccounts":0,)"
      R"("numReadonlyUnsignedAccounts":1},"accountKeys":[)" + patterned_text<sdk::Pubkey>(1) + "," +
      patterned_text<sdk::Pubkey>(200) +
      R"(],"instructions":[{"programIdIndex":2,"accounts":[0,1,255],"data":"3Bxs"}]},"validFrom":-5})";
  const TransactionStatusMetadata meta{
      .fee = 5000,
      .err = "\"AccountInUse\"",
      .log_messages = std::vector<std::string>{"Program log: hi"},
      .inner_instructions = std::vector<InnerInstruction>{{.instruction_index = 0, .instruction = instruction}},
      .compute_units_consumed = std::nullopt};
  const std::string meta_text =
      R"({"fee":5000,"err":"\"AccountInUse\"","logMessages":["Program log: hi"],)"
      R"("innerInstructions":[{"instructionIndex":0,"instruction":)"
      R"({"programIdIndex":2,"accounts":[0,1,255],"data":"3Bxs"}}],"computeUnitsConsumed":null})";
  const TransactionStatusMetadata bare_meta{.fee = 0};
  const std::string bare_meta_text =
      R"({"fee":0,"err":null,"logMessages":null,"innerInstructions":null,"computeUnitsConsumed":null})";
  const std::vector<ValidatorAccountInfo> validators = {{.commission = 5,
                                                        .pubkey = "pk",
                                                        .signing_key = "sk",
                                                        .withdrawal_key = "wk",
                                                        .stake = 9,
                                                        .address = "a",
                                                        .subdag_sync_address = "s"}};
  const std::vector<TransactionInfo> infos = {{.signature = "5s", .slot = 7}};
  const std::vector<ClusterNodeInfo> nodes = {{.stake = 1,
                                               .address = "/ip4/127.0.0.1/tcp/1",
                                               .hostname = "h",
                                               .authority_pubkey = "a",
                                               .protocol_pubkey = "p",
                                               .network_pubkey = "n",
                                               .last_committed_round = 4294967295u}};
  const std::vector<QivInfoAndDuties> qiv = {{.creator = "c",
                                              .nonce = "1",
                                              .is_active = true,
                                              .description = "d",
                                              .update_frequency = "60",
                                              .starting_timestamp = "0",
                                              .created_at = "9",
                                              .validators_per_duty = 3,
                                              .qiv_request_delay_ms = 250,
                                              .duties = {{.target_timestamp = "10",
                                                          .assigned_validators = {"v1", "v2"}}}}};

  const std::vector<WriteCase> cases = {
      {"an all-zero owner is 32 zeros", account(0).to_json(), account_text(0)},
      {"missing accounts are null", AccountInfo::option_list_to_json(accounts),
       fmt::format("[{},null,{}]", account_text(1), account_text(3))},
      {"an owner account's address is 32 integers", OwnerAccount::list_to_json_element(owned),
       R"([{"pubkey":)" + patterned_text<sdk::Pubkey>(1) + R"(,"account":)" + account_text(5) + "}]"},
      {"an entry of all accounts keeps its address as text", AllAccountsEntry::list_to_json(all),
       R"([{"pubkey":"11111111111111111111111111111111","account":)" + account_text(5) + "}]"},
      {"the owner-accounts pair with paging",
       owner_accounts_to_json(owned, PaginationInfo{.has_more = true, .next_cursor = "c2"}),
       R"([[{"pubkey":)" + patterned_text<sdk::Pubkey>(1) + R"(,"account":)" + account_text(5) +
           R"(}],{"hasMore":true,"nextCursor":"c2"}])"},
      {"the owner-accounts pair without paging", owner_accounts_to_json({}, std::nullopt), "[[],null]"},
      {"paging without a cursor", PaginationInfo{.has_more = false}.to_json(),
       R"({"hasMore":false,"nextCursor":null})"},
      {"token balance",
       TokenBalance{.amount = "1000", .decimals = 9, .ui_amount_string = "0.000001"}.to_json(),
       R"({"amount":"1000","decimals":9,"uiAmountString":"0.000001"})"},
      {"stake account with its absent values",
       StakeAccountInfo{.state = StakeState::Deactivating,
                        .nubrels = 10,
                        .delegated_balance = 6,
                        .undelegated_balance = 4,
                        .activation_requested = 3,
                        .admin_authority = "adm",
                        .withdraw_authority = "wd"}
           .to_json(),
       R"({"state":"deactivating","nubrels":10,"delegatedBalance":6,"undelegatedBalance":4,)"
       R"("activationRequested":3,"deactivationRequested":null,"validator":null,)"
       R"("adminAuthority":"adm","withdrawAuthority":"wd","rewardReceiver":null})"},
      {"transaction data: signatures as 64 integers, keys as 32", data.to_json(), data_text},
      {"metadata", meta.to_json(), meta_text},
      {"metadata with nothing optional", bare_meta.to_json(), bare_meta_text},
      {"transaction response",
       TransactionResponse{.block_height = 0, .block_time = -3, .meta = bare_meta, .transaction = data}
           .to_json(),
       fmt::format(R"({{"blockHeight":0,"blockTime":-3,"meta":{},"transaction":{}}})", bare_meta_text,
                   data_text)},
      {"block without transactions",
       BlockInfo{.blockhash = "h", .block_height = 1, .block_time = 2}.to_json(),
       R"({"blockhash":"h","blockHeight":1,"blockTime":2,"transactions":null,"signatures":null})"},
      {"block with an empty transaction list",
       BlockInfo{.blockhash = "h",
                 .transactions = std::vector<TransactionWithMeta>{},
                 .signatures = std::vector<std::string>{"s"}}
           .to_json(),
       R"({"blockhash":"h","blockHeight":0,"blockTime":0,"transactions":[],"signatures":["s"]})"},
      {"block transaction without metadata", TransactionWithMeta{.transaction = data}.to_json(),
       R"({"transaction":)" + data_text + R"(,"meta":null})"},
      {"transaction info without time, error or version", TransactionInfo::list_to_json(infos),
       R"([{"signature":"5s","slot":7,"blockTime":null,"err":null,"version":null}])"},
      {"signature statuses", SignatureStatus::option_list_to_json(statuses),
       R"([{"slot":4,"executed":true,"err":null},null,)"
       R"({"slot":5,"executed":false,"err":"{\"InstructionError\":[0,\"InvalidData\"]}"}])"},
      {"signature info",
       SignatureInfo::list_to_json(
           std::vector<SignatureInfo>{{.signature = "s", .block_height = 1, .block_time = -2}}),
       R"([{"signature":"s","blockHeight":1,"blockTime":-2,"err":null}])"},
      {"confirmed transaction", ConfirmedTransaction{.signature = "s", .executed = true}.to_json(),
       R"({"signature":"s","executed":true,"err":null})"},
      {"triggered transactions",
       TriggeredTransaction::list_to_json(
           std::vector<TriggeredTransaction>{{.signature = "t", .block_number = 8}}),
       R"([{"signature":"t","blockNumber":8}])"},
      {"fee without a value", FeeResponse{}.to_json(), R"({"value":null})"},
      {"fee", FeeResponse{.value = 5000}.to_json(), R"({"value":5000})"},
      {"epoch",
       EpochInfo{.epoch = 1, .slot_index = 2, .slots_in_epoch = 3, .absolute_slot = 4, .block_height = 5}
           .to_json(),
       R"({"epoch":1,"slotIndex":2,"slotsInEpoch":3,"absoluteSlot":4,"blockHeight":5,)"
       R"("transactionCount":null})"},
      {"validator accounts", ValidatorAccountInfo::list_to_json(validators),
       R"([{"commission":5,"pubkey":"pk","signingKey":"sk","withdrawalKey":"wk","stake":9,)"
       R"("address":"a","subdagSyncAddress":"s"}])"},
      {"cluster nodes", ClusterNodeInfo::list_to_json(nodes),
       R"([{"stake":1,"address":"/ip4/127.0.0.1/tcp/1","hostname":"h","authorityPubkey":"a",)"
       R"("protocolPubkey":"p","networkPubkey":"n","lastCommittedRound":4294967295}])"},
      {"connected nodes",
       ConnectedNode::list_to_json(std::vector<ConnectedNode>{{.public_key = "k", .connected_ms = 12}}),
       R"([{"publicKey":"k","connectedMs":12}])"},
      {"validator health", ValidatorHealth{.status = "ok"}.to_json(), R"({"status":"ok"})"},
      {"epoch change response", SubmitEpochChangeResponse{.success = true}.to_json(), R"({"success":true})"},
      {"qiv requests", QivInfoAndDuties::list_to_json(qiv),
       R"([{"creator":"c","nonce":"1","isActive":true,"description":"d","updateFrequency":"60",)"
       R"("startingTimestamp":"0","createdAt":"9","validatorsPerDuty":3,"qivRequestDelayMs":250,)"
       R"("duties":[{"targetTimestamp":"10","assignedValidators":["v1","v2"]}]}])"},
      {"empty lists", TransactionInfo::list_to_json({}), "[]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.written.dump(), c.expected) << c.what;
  }
}

TEST(ResultRecords, StakeStatesAreTexts) {
  const std::array<std::string_view, 5> texts = {"inactive", "activating", "active", "deactivating",
                                                 "unbonding"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(to_json(static_cast<StakeState>(i)), json::Value(std::string(texts[i]))) << i;
  }
}

template <class T>
using Read = json::Result<T> (*)(const json::Value&);

template <class T>
std::string outcome(Read<T> read, std::string_view text) {
  const auto value = json::parse(text);
  if (!value) {
    return "parse failed: " + value.error().message;
  }
  const auto result = read(*value);
  return result ? "ok" : result.error().message;
}

struct ReadCase {
  std::string_view input;
  std::string_view expected;
};

TEST(ResultRecords, ReadRecordsFollowTheReadingRules) {
  tavro::test::check_record_properties<SignatureInfo>(
      json::parse(R"({"signature": "s", "blockHeight": 1, "blockTime": -2, "err": "e"})").value());
  tavro::test::check_record_properties<ValidatorHealth>(json::parse(R"({"status": "ok"})").value());
  tavro::test::check_record_properties<SubmitEpochChangeResponse>(json::parse(R"({"success": false})").value());
}

TEST(ResultRecords, SignatureInfoReading) {
  const ReadCase cases[] = {
      {R"({"signature": "s", "blockHeight": 5, "blockTime": -3, "err": null})", "ok"},
      {R"({"blockTime": -3, "blockHeight": 5, "signature": "s", "extra": [1, {"x": null}]})", "ok"},
      {R"(["s", 5, -3, null])", "ok"},
      {R"({"blockHeight": -1, "signature": "s", "blockTime": 0})", "invalid value: integer `-1`, expected u64"},
      {R"({"signature": "s", "blockHeight": "5", "blockTime": 0})",
       "invalid type: string \"5\", expected u64"},
      {R"({"signature": "s", "blockHeight": 5, "blockTime": 1.0})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"signature": "s", "blockHeight": 5, "blockTime": 0, "err": 5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"err": "e"})", "missing field `signature`"},
      {R"({"signature": "s", "blockTime": 0})", "missing field `blockHeight`"},
      {R"(["s", 5, -3])", "invalid length 3, expected struct SignatureInfo with 4 elements"},
      {"null", "invalid type: unit value, expected struct SignatureInfo"},
      {"\"s\"", "invalid type: string \"s\", expected struct SignatureInfo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome<SignatureInfo>(SignatureInfo::from_json, c.input), c.expected) << c.input;
  }
  const auto from_array = SignatureInfo::from_json(json::parse(R"(["s", 5, -3, null])").value());
  const auto from_object = SignatureInfo::from_json(
      json::parse(R"({"signature": "s", "blockHeight": 5, "blockTime": -3})").value());
  ASSERT_TRUE(from_array && from_object);
  EXPECT_EQ(*from_array, *from_object);
  EXPECT_EQ(*from_array, (SignatureInfo{.signature = "s", .block_height = 5, .block_time = -3}));

  const ReadCase lists[] = {
      {"[]", "ok"},
      {R"([["a", 1, 2, "e"], {"signature": "b", "blockHeight": 3, "blockTime": 4}])", "ok"},
      {R"([["a", 1, 2, null], null])", "invalid type: unit value, expected struct SignatureInfo"},
      {R"([{"signature": "a"}, 7])", "missing field `blockHeight`"},
      {R"({"signature": "a", "blockHeight": 1, "blockTime": 2})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : lists) {
    EXPECT_EQ(outcome<std::vector<SignatureInfo>>(SignatureInfo::list_from_json, c.input), c.expected)
        << c.input;
  }
  const auto list = SignatureInfo::list_from_json(
      json::parse(R"([["a", 1, 2, "e"], {"signature": "b", "blockHeight": 3, "blockTime": 4}])").value());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].err, "e");
  EXPECT_EQ((*list)[1].signature, "b");
}

TEST(ResultRecords, HealthAndEpochChangeReading) {
  const ReadCase health[] = {
      {R"({"status": "ok", "uptime": 5})", "ok"},
      {"{}", "missing field `status`"},
      {R"({"status": null})", "invalid type: unit value, expected a string"},
      {"[]", "invalid length 0, expected struct ValidatorHealth with 1 element"},
      {R"(["ok", "x"])", "invalid length 2, expected fewer elements in array"},
      {"5", "invalid type: integer `5`, expected struct ValidatorHealth"},
  };
  for (const auto& c : health) {
    EXPECT_EQ(outcome<ValidatorHealth>(ValidatorHealth::from_json, c.input), c.expected) << c.input;
  }
  EXPECT_EQ(outcome<ValidatorHealth>(ValidatorHealth::from_json_object, R"(["ok"])"),
            "invalid type: sequence, expected struct ValidatorHealth");
  EXPECT_EQ(outcome<ValidatorHealth>(ValidatorHealth::from_json_array, R"({"status": "ok"})"),
            "invalid type: map, expected struct ValidatorHealth");

  const ReadCase epoch_change[] = {
      {R"({"success": true})", "ok"},
      {"[false]", "ok"},
      {R"({"success": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"success": null})", "invalid type: unit value, expected a boolean"},
      {"[]", "invalid length 0, expected struct SubmitEpochChangeResponse with 1 element"},
      {"true", "invalid type: boolean `true`, expected struct SubmitEpochChangeResponse"},
  };
  for (const auto& c : epoch_change) {
    EXPECT_EQ(outcome<SubmitEpochChangeResponse>(SubmitEpochChangeResponse::from_json, c.input), c.expected)
        << c.input;
  }
}

}  // namespace
