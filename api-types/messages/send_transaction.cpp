/*
 * Defines the config's to_json and the request writers for sendTransaction.
 */
#include "api-types/messages/send_transaction.hpp"

namespace tavro::api::send_transaction {

// Delegates to the generic json::to_json on the whole config record.
json::Value SendTransactionConfig::to_json() const { return json::to_json(*this); }

TAVRO_JSON_DEFINE_REQUEST_WRITERS(SendTransactionRequest)

}  // namespace tavro::api::send_transaction
