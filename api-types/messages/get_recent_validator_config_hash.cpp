/*
 * Gives the config its JSON writer through the generic json::to_json, then expands the request
 * writers and response readers for this call.
 */
#include "api-types/messages/get_recent_validator_config_hash.hpp"

namespace tavro::api::get_recent_validator_config_hash {

json::Value ValidatorConfigHashConfig::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetRecentValidatorConfigHashRequest)
TAVRO_JSON_DEFINE_READERS(GetRecentValidatorConfigHashResponse)

}  // namespace tavro::api::get_recent_validator_config_hash
