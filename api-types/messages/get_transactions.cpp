/*
 * Writes the config through the generic to_json, then expands the request writers plus the readers
 * for each summary and for the response list.
 */
#include "api-types/messages/get_transactions.hpp"

namespace tavro::api::get_transactions {

json::Value GetTransactionsConfig::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetTransactionsRequest)
TAVRO_JSON_DEFINE_READERS(TransactionInfo)
TAVRO_JSON_DEFINE_READERS(GetTransactionsResponse)

}  // namespace tavro::api::get_transactions
