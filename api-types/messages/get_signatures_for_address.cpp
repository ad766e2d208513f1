/*
 * Writes the config through the generic to_json and expands the request writers; no response
 * reader is expanded for this call.
 */
#include "api-types/messages/get_signatures_for_address.hpp"

namespace tavro::api::get_signatures_for_address {

json::Value GetSignaturesForAddressConfig::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetSignaturesForAddressRequest)

}  // namespace tavro::api::get_signatures_for_address
