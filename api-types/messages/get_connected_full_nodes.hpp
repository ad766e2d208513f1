#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "json/record.hpp"

// getConnectedFullNodes: params [GetConnectedFullNodesRequest], result a bare
// list of pairs, GetConnectedFullNodesResponse.
namespace tavro::api::get_connected_full_nodes {

struct GetConnectedFullNodesRequest {
  std::uint16_t version = 0;

  static constexpr json::RecordInfo json_record{"GetConnectedFullNodesRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetConnectedFullNodesRequest::version),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// A full node's public key (Base58 text, kept as sent) and how long it has
// been connected, in milliseconds; in JSON a two-element array.
using ConnectedFullNode = std::pair<std::string, unsigned __int128>;
using GetConnectedFullNodesResponse = std::vector<ConnectedFullNode>;

}  // namespace tavro::api::get_connected_full_nodes
