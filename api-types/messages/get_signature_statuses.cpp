/*
 * Writes the config through the generic json::to_json, then expands the request writers and the
 * readers for the per-signature status and for the whole response.
 */
#include "api-types/messages/get_signature_statuses.hpp"

namespace tavro::api::get_signature_statuses {

json::Value GetSignatureStatusesConfig::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetSignatureStatusesRequest)
TAVRO_JSON_DEFINE_READERS(GetIndividualSignatureStatus)
TAVRO_JSON_DEFINE_READERS(GetSignatureStatusesResponse)

}  // namespace tavro::api::get_signature_statuses
