/*
 * Defines the request writers for the getValidatorHealth request record.
 */
#include "api-types/messages/get_validator_health.hpp"

namespace tavro::api::get_validator_health {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetValidatorHealthRequest)

}  // namespace tavro::api::get_validator_health
