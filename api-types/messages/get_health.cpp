/*
 * Defines the getHealth request writers; the reply is plain text with no record.
 */
#include "api-types/messages/get_health.hpp"

namespace tavro::api::get_health {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetHealthRequest)

}  // namespace tavro::api::get_health
