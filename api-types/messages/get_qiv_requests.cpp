/*
 * Defines the getQivRequests request writers and the readers for duties, requests and the reply.
 */
#include "api-types/messages/get_qiv_requests.hpp"

namespace tavro::api::get_qiv_requests {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetQivRequestsRequest)
TAVRO_JSON_DEFINE_READERS(QivDuty)
TAVRO_JSON_DEFINE_READERS(QivInfoAndDuties)
TAVRO_JSON_DEFINE_READERS(GetQivRequestsResponse)

}  // namespace tavro::api::get_qiv_requests
