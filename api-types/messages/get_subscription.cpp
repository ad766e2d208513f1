/*
 * Expands the request writers and the response reader for the subscription call.
 */
#include "api-types/messages/get_subscription.hpp"

namespace tavro::api::get_subscription {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetSubscriptionRequest)
TAVRO_JSON_DEFINE_READERS(GetSubscriptionResponse)

}  // namespace tavro::api::get_subscription
