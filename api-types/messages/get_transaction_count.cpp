/*
 * Expands the request writers and response reader for the count call.
 */
#include "api-types/messages/get_transaction_count.hpp"

namespace tavro::api::get_transaction_count {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetTransactionCountRequest)
TAVRO_JSON_DEFINE_READERS(GetTransactionCountResponse)

}  // namespace tavro::api::get_transaction_count
