/*
 * Reply records for getClusterNodes. There is no request record; params go as null.
 * GetClusterNodesResponse holds a defaulted version and a list of ClusterNodeInfo. Each node keeps
 * its keys and address as plain strings, with only stake and the last committed round held as
 * numbers.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

// getClusterNodes: params [null] (there is no request record), result
// GetClusterNodesResponse.
namespace tavro::api::get_cluster_nodes {

// One node of the cluster. Keys and the address are kept as the node sent
// them; nothing here parses them.
struct ClusterNodeInfo {
  // Read as an unsigned 64-bit integer and required; the unit is as the node reports it.
  std::uint64_t stake = 0;
  std::string address;
  std::string hostname;
  std::string authority_pubkey;
  std::string protocol_pubkey;
  std::string network_pubkey;
  // The only optional field of a node, and the only 32-bit one.
  std::optional<std::uint32_t> last_committed_round;

  static constexpr json::RecordInfo json_record{"ClusterNodeInfo", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("stake", &ClusterNodeInfo::stake),
      json::field("address", &ClusterNodeInfo::address),
      json::field("hostname", &ClusterNodeInfo::hostname),
      json::field("authorityPubkey", &ClusterNodeInfo::authority_pubkey),
      json::field("protocolPubkey", &ClusterNodeInfo::protocol_pubkey),
      json::field("networkPubkey", &ClusterNodeInfo::network_pubkey),
      json::field("lastCommittedRound", &ClusterNodeInfo::last_committed_round, json::optional),
  };

  TAVRO_JSON_READERS(ClusterNodeInfo);
  friend bool operator==(const ClusterNodeInfo&, const ClusterNodeInfo&) = default;
};

struct GetClusterNodesResponse {
  std::uint16_t version = 0;
  std::vector<ClusterNodeInfo> nodes;

  static constexpr json::RecordInfo json_record{"GetClusterNodesResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetClusterNodesResponse::version, json::defaulted),
      json::field("nodes", &GetClusterNodesResponse::nodes),
  };

  TAVRO_JSON_READERS(GetClusterNodesResponse);
  friend bool operator==(const GetClusterNodesResponse&, const GetClusterNodesResponse&) = default;
};

}  // namespace tavro::api::get_cluster_nodes
