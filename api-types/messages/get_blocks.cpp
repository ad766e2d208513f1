/*
 * Defines the getBlocks request writers; the reply is a plain list with no record.
 */
#include "api-types/messages/get_blocks.hpp"

namespace tavro::api::get_blocks {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetBlocksRequest)

}  // namespace tavro::api::get_blocks
