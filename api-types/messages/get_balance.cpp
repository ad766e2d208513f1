/*
 * Defines the getBalance request writers and response readers.
 */
#include "api-types/messages/get_balance.hpp"

namespace tavro::api::get_balance {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetBalanceRequest)
TAVRO_JSON_DEFINE_READERS(GetBalanceResponse)

}  // namespace tavro::api::get_balance
