/*
 * Expands the readers for a triggered transaction and for its response; no request writer is
 * defined for this call.
 */
#include "api-types/messages/get_triggered_transactions.hpp"

namespace tavro::api::get_triggered_transactions {

TAVRO_JSON_DEFINE_READERS(TriggeredTransaction)
TAVRO_JSON_DEFINE_READERS(GetTriggeredTransactionsResponse)

}  // namespace tavro::api::get_triggered_transactions
