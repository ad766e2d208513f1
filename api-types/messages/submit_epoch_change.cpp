/*
 * Defines to_json for the two nested epoch-change records and the writers for the request that
 * holds them.
 */
#include "api-types/messages/submit_epoch_change.hpp"

namespace tavro::api::submit_epoch_change {

// The three addresses go out as canonical text through MultiaddrText.
json::Value ValidatorInfoRequest::to_json() const { return json::to_json(*this); }
json::Value EpochConsensusConfigRequest::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(SubmitEpochChangeRequest)

}  // namespace tavro::api::submit_epoch_change
