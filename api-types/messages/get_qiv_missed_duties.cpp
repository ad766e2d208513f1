/*
 * Defines the getQivMissedDuties request writers and response readers.
 */
#include "api-types/messages/get_qiv_missed_duties.hpp"

namespace tavro::api::get_qiv_missed_duties {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetQivMissedDutiesRequest)
TAVRO_JSON_DEFINE_READERS(GetQivMissedDutiesResponse)

}  // namespace tavro::api::get_qiv_missed_duties
