/*
 * Defines the readers for a cluster node and the getClusterNodes reply; there is no request
 * writer.
 */
#include "api-types/messages/get_cluster_nodes.hpp"

namespace tavro::api::get_cluster_nodes {

TAVRO_JSON_DEFINE_READERS(ClusterNodeInfo)
TAVRO_JSON_DEFINE_READERS(GetClusterNodesResponse)

}  // namespace tavro::api::get_cluster_nodes
