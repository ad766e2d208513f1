/*
 * Defines the getBlock config conversion and request writers; no reader is defined because the
 * reply is not a record.
 */
#include "api-types/messages/get_block.hpp"

namespace tavro::api::get_block {

json::Value GetBlockConfig::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetBlockRequest)

}  // namespace tavro::api::get_block
