/*
 * Writes the cluster records to JSON through the generic record writer and builds their lists with
 * the shared list writer. It also defines the readers of the two records that read JSON as well.
 */
#include "cdk/types/cluster.hpp"

#include "cdk/types/json_lists.hpp"

namespace tavro::cdk::types {

json::Value EpochInfo::to_json() const { return json::to_json(*this); }

json::Value ValidatorAccountInfo::to_json() const { return json::to_json(*this); }

json::Value ValidatorAccountInfo::list_to_json(std::span<const ValidatorAccountInfo> validators) {
  // types:: picks the namespace template; unqualified, the name would find this static member.
  return types::list_to_json(validators);
}

json::Value ClusterNodeInfo::to_json() const { return json::to_json(*this); }

json::Value ClusterNodeInfo::list_to_json(std::span<const ClusterNodeInfo> nodes) {
  return types::list_to_json(nodes);
}

json::Value ConnectedNode::to_json() const { return json::to_json(*this); }

json::Value ConnectedNode::list_to_json(std::span<const ConnectedNode> nodes) {
  return types::list_to_json(nodes);
}

json::Value ValidatorHealth::to_json() const { return json::to_json(*this); }

// Defines what TAVRO_JSON_READERS declares in the class.
TAVRO_JSON_DEFINE_READERS(ValidatorHealth)

json::Value SubmitEpochChangeResponse::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_READERS(SubmitEpochChangeResponse)

}  // namespace tavro::cdk::types
