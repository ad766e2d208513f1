#pragma once

// The administrative epoch change as a caller gives it: one JSON text, read
// in one pass with positions in every error. The addresses and keys stay
// text here; the client parses the addresses as multiaddrs when it builds
// the node's request, and reports their failures there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace tavro::cdk::types {

// Consensus settings for the new epoch; an absent one is left to the node.
struct EpochConsensusConfigRequest {
  std::optional<std::uint32_t> num_leaders_per_round;
  std::optional<std::uint64_t> max_transactions_in_block_bytes;
  std::optional<std::uint64_t> max_num_transactions_in_block;
  std::optional<std::uint64_t> max_transaction_size_bytes;
  std::optional<std::uint32_t> gc_depth;
  std::optional<bool> zstd_compression;

  static constexpr json::RecordInfo json_record{"EpochConsensusConfigRequest"};
  static constexpr auto json_fields = std::tuple{
      json::field("numLeadersPerRound", &EpochConsensusConfigRequest::num_leaders_per_round,
                  json::optional),
      json::field("maxTransactionsInBlockBytes",
                  &EpochConsensusConfigRequest::max_transactions_in_block_bytes, json::optional),
      json::field("maxNumTransactionsInBlock",
                  &EpochConsensusConfigRequest::max_num_transactions_in_block, json::optional),
      json::field("maxTransactionSizeBytes",
                  &EpochConsensusConfigRequest::max_transaction_size_bytes, json::optional),
      json::field("gcDepth", &EpochConsensusConfigRequest::gc_depth, json::optional),
      json::field("zstdCompression", &EpochConsensusConfigRequest::zstd_compression,
                  json::optional),
  };
  friend bool operator==(const EpochConsensusConfigRequest&,
                         const EpochConsensusConfigRequest&) = default;
};

// One validator of the new epoch.
struct ValidatorInfoRequest {
  std::uint64_t stake = 0;
  std::string consensus_address;        // multiaddr text
  std::string subdag_sync_address;      // multiaddr text
  std::string network_service_address;  // multiaddr text
  std::string hostname;
  std::string authority_key;
  std::string protocol_key;
  std::string network_key;
  std::string signing_key;

  static constexpr json::RecordInfo json_record{"ValidatorInfoRequest"};
  static constexpr auto json_fields = std::tuple{
      json::field("stake", &ValidatorInfoRequest::stake),
      json::field("consensusAddress", &ValidatorInfoRequest::consensus_address),
      json::field("subdagSyncAddress", &ValidatorInfoRequest::subdag_sync_address),
      json::field("networkServiceAddress", &ValidatorInfoRequest::network_service_address),
      json::field("hostname", &ValidatorInfoRequest::hostname),
      json::field("authorityKey", &ValidatorInfoRequest::authority_key),
      json::field("protocolKey", &ValidatorInfoRequest::protocol_key),
      json::field("networkKey", &ValidatorInfoRequest::network_key),
      json::field("signingKey", &ValidatorInfoRequest::signing_key),
  };
  friend bool operator==(const ValidatorInfoRequest&, const ValidatorInfoRequest&) = default;
};

struct SubmitEpochChangeRequest {
  std::uint64_t new_epoch = 0;
  std::vector<ValidatorInfoRequest> validators;
  std::optional<EpochConsensusConfigRequest> consensus_config;

  static constexpr json::RecordInfo json_record{"SubmitEpochChangeRequest"};
  static constexpr auto json_fields = std::tuple{
      json::field("newEpoch", &SubmitEpochChangeRequest::new_epoch),
      json::field("validators", &SubmitEpochChangeRequest::validators),
      json::field("consensusConfig", &SubmitEpochChangeRequest::consensus_config, json::optional),
  };

  // Reads JSON text holding exactly one request and nothing after it but
  // whitespace; every error ends " at line L column C".
  static json::Result<SubmitEpochChangeRequest> from_json_str(std::string_view text);
  friend bool operator==(const SubmitEpochChangeRequest&, const SubmitEpochChangeRequest&) = default;
};

}  // namespace tavro::cdk::types
