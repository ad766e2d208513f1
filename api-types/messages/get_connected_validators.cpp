/*
 * Defines the getConnectedValidators request writers; the reply is a list of ids with no record.
 */
#include "api-types/messages/get_connected_validators.hpp"

namespace tavro::api::get_connected_validators {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetConnectedValidatorsRequest)

}  // namespace tavro::api::get_connected_validators
