/*
 * Defines the getFeeForMessage request writers and response readers.
 */
#include "api-types/messages/get_fee_for_message.hpp"

namespace tavro::api::get_fee_for_message {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetFeeForMessageRequest)
TAVRO_JSON_DEFINE_READERS(GetFeeForMessageResponse)

}  // namespace tavro::api::get_fee_for_message
