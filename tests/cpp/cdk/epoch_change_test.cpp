/*
 * Checks reading an epoch-change request from JSON text with `from_json_str`. It covers a full
 * request, and texts that must read as the same record: extra whitespace, a null or absent config,
 * other key orders, unknown keys and the array form. It also checks exact error messages, which
 * end with the line and column where reading stopped. `kValidator` and `request_with` build most
 * inputs. The last test passes each record to the shared property helper.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/types/epoch_change.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using tavro::cdk::types::EpochConsensusConfigRequest;
using tavro::cdk::types::SubmitEpochChangeRequest;
using tavro::cdk::types::ValidatorInfoRequest;

// Spread over eleven lines, so errors inside a validator report their own line numbers.
// `ValidatorErrors` depends on this exact layout, including the four-space indent and the position
// of `signingKey` as the last key.
constexpr std::string_view kValidator = R"({
    "stake": 1000,
    "consensusAddress": "/ip4/127.0.0.1/tcp/8000",
    "subdagSyncAddress": "/ip4/127.0.0.1/tcp/8001",
    "networkServiceAddress": "/dns/node.example/tcp/8002",
    "hostname": "node-1",
    "authorityKey": "auth",
    "protocolKey": "proto",
    "networkKey": "net",
    "signingKey": "sign"
  })";

// Fields in record order, matching kValidator key by key; here the addresses are plain strings.
ValidatorInfoRequest expected_validator() {
  return {1000,   "/ip4/127.0.0.1/tcp/8000", "/ip4/127.0.0.1/tcp/8001", "/dns/node.example/tcp/8002",
          "node-1", "auth", "proto", "net", "sign"};
}

// `members` goes after the validators array and before the closing brace, so it must start with a
// comma when it adds keys. An empty string leaves only the two required members.
std::string request_with(std::string_view members) {
  return std::string(R"({"newEpoch": 7, "validators": [)") + std::string(kValidator) + "]" +
         std::string(members) + "}";
}

// gcDepth 0 and the maxima 4294967295 (u32) and 18446744073709551615 (u64) check that values at
// both ends of each range read back exactly.
TEST(EpochChangeRequest, ReadsAFullRequest) {
  const auto read = SubmitEpochChangeRequest::from_json_str(request_with(R"(,
      "consensusConfig": {"numLeadersPerRound": 4294967295, "maxTransactionsInBlockBytes": 18446744073709551615,
                          "maxNumTransactionsInBlock": 2, "maxTransactionSizeBytes": 3, "gcDepth": 0,
                          "zstdCompression": true})"));
  ASSERT_TRUE(read) << read.error().message;
  SubmitEpochChangeRequest expected{7, {expected_validator()}, EpochConsensusConfigRequest{}};
  expected.consensus_config = EpochConsensusConfigRequest{
      4294967295u, 18446744073709551615u, 2, 3, 0, true};
  EXPECT_EQ(*read, expected);
}

// Different texts that read as the same request.
TEST(EpochChangeRequest, EquivalentForms) {
  const SubmitEpochChangeRequest bare{7, {expected_validator()}, std::nullopt};
  SubmitEpochChangeRequest empty_config = bare;
  // `emplace` gives a config whose members are all empty, which is what `{}` reads as. It differs
  // from `bare`, whose config is absent.
  empty_config.consensus_config.emplace();
  SubmitEpochChangeRequest gc_only = bare;
  gc_only.consensus_config = EpochConsensusConfigRequest{};
  gc_only.consensus_config->gc_depth = 4294967295u;

  struct Case {
    std::string text;
    SubmitEpochChangeRequest expected;
  };
  // Whitespace around the value is allowed. The array form may also hold validators written as
  // objects.
  const std::vector<Case> cases = {
      {request_with(""), bare},
      {request_with("") + "\n", bare},
      {" \t\r\n" + request_with("") + "  \n ", bare},
      {request_with(R"(, "consensusConfig": null)"), bare},
      {request_with(R"(, "consensusConfig": {})"), empty_config},
      {request_with(R"(, "consensusConfig": {"numLeadersPerRound": null, "gcDepth": 4294967295,
                                             "zstdCompression": null})"),
       gc_only},
      {request_with(R"(, "consensusConfig": [null, null, null, null, 4294967295, null])"), gc_only},
      // Another order, and members that the record does not declare.
      {std::string(R"({"extra": {"nested": [1, {"a": null}]}, "validators": [)") + std::string(kValidator) +
           R"(], "consensusConfig": null, "newEpoch": 7, "more": "x"})",
       bare},
      // The array form throughout.
      {R"([7, [[1000, "/ip4/127.0.0.1/tcp/8000", "/ip4/127.0.0.1/tcp/8001", "/dns/node.example/tcp/8002",
                "node-1", "auth", "proto", "net", "sign"]], null])",
       bare},
      {std::string(R"([7, [)") + std::string(kValidator) + "], null]", bare},
      {R"({"newEpoch": 7, "validators": []})", {7, {}, std::nullopt}},
  };
  for (const auto& c : cases) {
    const auto read = SubmitEpochChangeRequest::from_json_str(c.text);
    ASSERT_TRUE(read) << c.text << "\n" << read.error().message;
    EXPECT_EQ(*read, c.expected) << c.text;
  }
}

TEST(EpochChangeRequest, Errors) {
  struct Case {
    std::string text;
    std::string_view error;
  };
  const std::vector<Case> cases = {
      // Nothing, or only whitespace.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n  ", "EOF while parsing a value at line 2 column 2"},
      {R"({"newEpoch": 7, "validators": [])", "EOF while parsing an object at line 1 column 32"},
      // Something after the request.
      {R"({"newEpoch": 7, "validators": []} {})", "trailing characters at line 1 column 35"},
      {R"({"newEpoch": 7, "validators": []},)", "trailing characters at line 1 column 34"},
      {"{\"newEpoch\": 7, \"validators\": []}\n\n  7", "trailing characters at line 3 column 3"},
      // Missing members, named in the order of the record.
      {"{}", "missing field `newEpoch` at line 1 column 2"},
      {R"({"validators": []})", "missing field `newEpoch` at line 1 column 18"},
      {R"({"newEpoch": 7})", "missing field `validators` at line 1 column 15"},
      {R"({"newEpoch": 7, "newEpoch": 8, "validators": []})",
       "duplicate field `newEpoch` at line 1 column 27"},
      {R"({"newEpoch": 7, "validators": [], "consensusConfig": null, "consensusConfig": {}})",
       "duplicate field `consensusConfig` at line 1 column 77"},
      {R"({"NewEpoch": 7, "validators": []})", "missing field `newEpoch` at line 1 column 33"},
      // Integer ranges and types.
      {R"({"newEpoch": -1, "validators": []})",
       "invalid value: integer `-1`, expected u64 at line 1 column 15"},
      {R"({"newEpoch": 18446744073709551616, "validators": []})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 33"},
      {R"({"newEpoch": 1.0, "validators": []})",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 16"},
      {R"({"newEpoch": "7", "validators": []})",
       "invalid type: string \"7\", expected u64 at line 1 column 16"},
      {R"({"newEpoch": 7, "validators": [], "consensusConfig": {"gcDepth": 4294967296}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 75"},
      {R"({"newEpoch": 7, "validators": [], "consensusConfig": {"numLeadersPerRound": -1}})",
       "invalid value: integer `-1`, expected u32 at line 1 column 78"},
      {R"({"newEpoch": 7, "validators": [], "consensusConfig": {"zstdCompression": 1}})",
       "invalid type: integer `1`, expected a boolean at line 1 column 74"},
      // Shapes of the records and the list.
      {"7", "invalid type: integer `7`, expected struct SubmitEpochChangeRequest at line 1 column 1"},
      {"null", "invalid type: unit value, expected struct SubmitEpochChangeRequest at line 1 column 4"},
      {R"({"newEpoch": 7, "validators": {}})",
       "invalid type: map, expected a sequence at line 1 column 31"},
      {R"({"newEpoch": 7, "validators": [7]})",
       "invalid type: integer `7`, expected struct ValidatorInfoRequest at line 1 column 32"},
      {R"({"newEpoch": 7, "validators": [], "consensusConfig": true})",
       "invalid type: boolean `true`, expected struct EpochConsensusConfigRequest at line 1 column 57"},
      {R"([7, []])", "invalid length 2, expected struct SubmitEpochChangeRequest with 3 elements at line 1 column 7"},
      {R"([7, [], null, 1])", "trailing characters at line 1 column 15"},
      {R"({"newEpoch": 7, "validators": [], "consensusConfig": [1, 2, 3, 4, 5]})",
       "invalid length 5, expected struct EpochConsensusConfigRequest with 6 elements at line 1 column 68"},
      {R"({"newEpoch": 7, "validators": [[1, "a", "b", "c", "d", "e", "f", "g"]]})",
       "invalid length 8, expected struct ValidatorInfoRequest with 9 elements at line 1 column 69"},
  };
  // ASSERT rather than EXPECT, so `read.error()` below never runs on a success.
  for (const auto& c : cases) {
    const auto read = SubmitEpochChangeRequest::from_json_str(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().message, c.error) << c.text;
  }
}

// The first failing validator decides; within one, members as the record
// orders them.
TEST(EpochChangeRequest, ValidatorErrors) {
  // Removes `signingKey` together with the comma before it, so the text stays valid JSON and lacks
  // only that key.
  std::string without_signing_key(kValidator);
  without_signing_key.replace(without_signing_key.find(",\n    \"signingKey\""),
                              std::string_view(",\n    \"signingKey\": \"sign\"").size(), "");
  const auto missing = SubmitEpochChangeRequest::from_json_str(
      std::string(R"({"newEpoch": 7, "validators": [)") + std::string(kValidator) + ", " +
      without_signing_key + "]}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "missing field `signingKey` at line 20 column 3");

  std::string stake_as_text(kValidator);
  stake_as_text.replace(stake_as_text.find("1000"), 4, "\"1000\"");
  const auto typed = SubmitEpochChangeRequest::from_json_str(
      std::string(R"({"newEpoch": 7, "validators": [)") + stake_as_text + "]}");
  ASSERT_FALSE(typed);
  EXPECT_EQ(typed.error().message, "invalid type: string \"1000\", expected u64 at line 2 column 19");

  const auto empty = SubmitEpochChangeRequest::from_json_str(R"({"newEpoch": 7, "validators": [{}]})");
  ASSERT_FALSE(empty);
  // Column 33 is the empty validator's closing brace, and `stake` is named because it is the
  // record's first member.
  EXPECT_EQ(empty.error().message, "missing field `stake` at line 1 column 33");
}

// Every key, each missing key and each cut of the array form.
TEST(EpochChangeRequest, RecordTables) {
  tavro::test::check_record_properties<ValidatorInfoRequest>(tavro::json::parse(kValidator).value());
  tavro::test::check_record_properties<EpochConsensusConfigRequest>(
      tavro::json::parse(R"({"numLeadersPerRound": 1, "maxTransactionsInBlockBytes": 2,
                            "maxNumTransactionsInBlock": 3, "maxTransactionSizeBytes": 4,
                            "gcDepth": 5, "zstdCompression": false})")
          .value());
  // The request's config sets only gcDepth, so its other members are read as absent.
  tavro::test::check_record_properties<SubmitEpochChangeRequest>(
      tavro::json::parse(std::string(R"({"newEpoch": 7, "validators": [)") + std::string(kValidator) +
                         R"(], "consensusConfig": {"gcDepth": 5}})")
          .value());
}

}  // namespace
