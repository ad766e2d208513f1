#include "api-types/messages/get_connected_full_nodes.hpp"

namespace tavro::api::get_connected_full_nodes {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetConnectedFullNodesRequest)

json::Result<GetConnectedFullNodesResponse> read_response(const json::Value& value) {
  return json::from_json<GetConnectedFullNodesResponse>(value, json::NullWord::Null);
}

}  // namespace tavro::api::get_connected_full_nodes
