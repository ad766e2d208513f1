#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "sdk/multiaddr.hpp"

// submitEpochChange: params [SubmitEpochChangeRequest]. Its result is read
// straight into the client's SubmitEpochChangeResponse, so no response record
// lives here.
namespace tavro::api::submit_epoch_change {

// A parsed multiaddr, written as its canonical text.
struct MultiaddrText {
  static json::Value write(const sdk::Multiaddr& address) { return address.to_json(); }
};

// One validator of the new epoch. The addresses were parsed and checked when
// the record was filled; the host name and keys go to the node as given.
struct ValidatorInfoRequest {
  std::uint64_t stake = 0;
  sdk::Multiaddr consensus_address;
  sdk::Multiaddr subdag_sync_address;
  sdk::Multiaddr network_service_address;
  std::string hostname;
  std::string authority_key;
  std::string protocol_key;
  std::string network_key;
  std::string signing_key;

  static constexpr json::RecordInfo json_record{"ValidatorInfoRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("stake", &ValidatorInfoRequest::stake),
      json::field("consensusAddress", &ValidatorInfoRequest::consensus_address,
                  json::codec<MultiaddrText>),
      json::field("subdagSyncAddress", &ValidatorInfoRequest::subdag_sync_address,
                  json::codec<MultiaddrText>),
      json::field("networkServiceAddress", &ValidatorInfoRequest::network_service_address,
                  json::codec<MultiaddrText>),
      json::field("hostname", &ValidatorInfoRequest::hostname),
      json::field("authorityKey", &ValidatorInfoRequest::authority_key),
      json::field("protocolKey", &ValidatorInfoRequest::protocol_key),
      json::field("networkKey", &ValidatorInfoRequest::network_key),
      json::field("signingKey", &ValidatorInfoRequest::signing_key),
  };

  json::Value to_json() const;
};

// Consensus settings for the new epoch; each one absent is written as null
// and left to the node.
struct EpochConsensusConfigRequest {
  std::optional<std::uint64_t> num_leaders_per_round;
  std::optional<std::uint64_t> max_transactions_in_block_bytes;
  std::optional<std::uint64_t> max_num_transactions_in_block;
  std::optional<std::uint64_t> max_transaction_size_bytes;
  std::optional<std::uint32_t> gc_depth;
  std::optional<bool> zstd_compression;

  static constexpr json::RecordInfo json_record{"EpochConsensusConfigRequest", json::NullWord::Null};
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

  json::Value to_json() const;
};

struct SubmitEpochChangeRequest {
  std::uint16_t version = 0;
  std::uint64_t new_epoch = 0;
  std::vector<ValidatorInfoRequest> validators;
  std::optional<EpochConsensusConfigRequest> consensus_config;

  static constexpr json::RecordInfo json_record{"SubmitEpochChangeRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &SubmitEpochChangeRequest::version),
      json::field("newEpoch", &SubmitEpochChangeRequest::new_epoch),
      json::field("validators", &SubmitEpochChangeRequest::validators),
      json::field("consensusConfig", &SubmitEpochChangeRequest::consensus_config, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::submit_epoch_change
