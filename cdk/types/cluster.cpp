#include "cdk/types/cluster.hpp"

#include "cdk/types/json_lists.hpp"

namespace tavro::cdk::types {

json::Value EpochInfo::to_json() const { return json::to_json(*this); }

json::Value ValidatorAccountInfo::to_json() const { return json::to_json(*this); }

json::Value ValidatorAccountInfo::list_to_json(std::span<const ValidatorAccountInfo> validators) {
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

json::Result<ValidatorHealth> ValidatorHealth::from_json(const json::Value& value) {
  return json::from_json<ValidatorHealth>(value);
}
json::Result<ValidatorHealth> ValidatorHealth::from_json_object(const json::Value& value) {
  return json::from_json_object<ValidatorHealth>(value);
}
json::Result<ValidatorHealth> ValidatorHealth::from_json_array(const json::Value& value) {
  return json::from_json_array<ValidatorHealth>(value);
}

json::Value SubmitEpochChangeResponse::to_json() const { return json::to_json(*this); }

json::Result<SubmitEpochChangeResponse> SubmitEpochChangeResponse::from_json(const json::Value& value) {
  return json::from_json<SubmitEpochChangeResponse>(value);
}
json::Result<SubmitEpochChangeResponse> SubmitEpochChangeResponse::from_json_object(
    const json::Value& value) {
  return json::from_json_object<SubmitEpochChangeResponse>(value);
}
json::Result<SubmitEpochChangeResponse> SubmitEpochChangeResponse::from_json_array(
    const json::Value& value) {
  return json::from_json_array<SubmitEpochChangeResponse>(value);
}

}  // namespace tavro::cdk::types
