/*
 * Defines the getConnectedFullNodes request writers; the reply is a list of pairs with no record.
 */
#include "api-types/messages/get_connected_full_nodes.hpp"

namespace tavro::api::get_connected_full_nodes {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetConnectedFullNodesRequest)

}  // namespace tavro::api::get_connected_full_nodes
