#include "api-types/messages/get_block_height.hpp"

namespace tavro::api::get_block_height {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(RequestBlockHeightConfig)

}  // namespace tavro::api::get_block_height
