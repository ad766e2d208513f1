/*
 * Checks how epoch-change requests are written to JSON. A validator's fields go out under
 * camel-case keys, its multiaddresses in canonical text, and `to_params` wraps the request object
 * as the single element of an array. The expected texts are compact dumps compared byte for byte,
 * so key order and spacing both matter.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "api-types/messages/submit_epoch_change.hpp"

namespace {

using namespace tavro;
using api::submit_epoch_change::EpochConsensusConfigRequest;
using api::submit_epoch_change::SubmitEpochChangeRequest;
using api::submit_epoch_change::ValidatorInfoRequest;

// Only for address texts known to parse; a failed parse is not handled here.
sdk::Multiaddr address(std::string_view text) { return sdk::Multiaddr::from_str(text).value(); }

ValidatorInfoRequest validator() {
  return {
      .stake = 1000,
      .consensus_address = address("/ip4/10.0.0.1/tcp/8000"),
      .subdag_sync_address = address("/dns/v1.example/tcp/8001"),
      // Written in its canonical form, not as the caller spelt it.
      .network_service_address = address("/ip6/0:0:0:0:0:0:0:1/tcp/8002"),
      .hostname = "v1",
      .authority_key = "A",
      .protocol_key = "P",
      .network_key = "N",
      .signing_key = "S",
  };
}

// Keys follow the order of the struct's fields, not alphabetical order.
constexpr std::string_view kValidatorJson =
    R"({"stake":1000,"consensusAddress":"/ip4/10.0.0.1/tcp/8000",)"
    R"("subdagSyncAddress":"/dns/v1.example/tcp/8001","networkServiceAddress":"/ip6/::1/tcp/8002",)"
    R"("hostname":"v1","authorityKey":"A","protocolKey":"P","networkKey":"N","signingKey":"S"})";

TEST(SubmitEpochChangeRequest, OneValidatorWithoutConsensusConfig) {
  // Version 0, new epoch 12, one validator and no consensus config. The absent config is still
  // written, as `null`, rather than left out.
  const SubmitEpochChangeRequest request{0, 12, {validator()}, std::nullopt};
  EXPECT_EQ(validator().to_json().dump(), kValidatorJson);
  EXPECT_EQ(request.to_params().dump(), std::string(R"([{"version":0,"newEpoch":12,"validators":[)") +
                                            std::string(kValidatorJson) +
                                            R"(],"consensusConfig":null}])");
}

// An unset config member is written as null, not omitted, so all six keys always appear. `full`
// sets every member. Its largest values, 2^64 − 1 and 2^32 − 1, must come out as exact integers
// rather than in floating-point form.
TEST(SubmitEpochChangeRequest, EveryConsensusKeyIsWrittenAbsentOnesAsNull) {
  EpochConsensusConfigRequest config;
  config.gc_depth = 50;
  EXPECT_EQ((SubmitEpochChangeRequest{0, 3, {}, config}).to_json().dump(),
            R"({"version":0,"newEpoch":3,"validators":[],"consensusConfig":{"numLeadersPerRound":null,)"
            R"("maxTransactionsInBlockBytes":null,"maxNumTransactionsInBlock":null,)"
            R"("maxTransactionSizeBytes":null,"gcDepth":50,"zstdCompression":null}})");
  const EpochConsensusConfigRequest full{18446744073709551615ULL, 2, 3, 4, 4294967295U, false};
  EXPECT_EQ(full.to_json().dump(),
            R"({"numLeadersPerRound":18446744073709551615,"maxTransactionsInBlockBytes":2,)"
            R"("maxNumTransactionsInBlock":3,"maxTransactionSizeBytes":4,"gcDepth":4294967295,)"
            R"("zstdCompression":false})");
}

}  // namespace
