/*
 * Defines the getEpochInfo config conversion, request writers and epoch reply readers.
 */
#include "api-types/messages/get_epoch_info.hpp"

namespace tavro::api::get_epoch_info {

json::Value GetEpochInfoConfig::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetEpochInfoRequest)
TAVRO_JSON_DEFINE_READERS(EpochInfoResponse)

}  // namespace tavro::api::get_epoch_info
