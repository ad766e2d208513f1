/*
 * Expands the request writers and the readers for the balance record and for the response that
 * wraps it.
 */
#include "api-types/messages/get_token_account_balance.hpp"

namespace tavro::api::get_token_account_balance {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetTokenAccountBalanceRequest)
TAVRO_JSON_DEFINE_READERS(TokenAccountBalance)
TAVRO_JSON_DEFINE_READERS(GetTokenAccountBalanceResponse)

}  // namespace tavro::api::get_token_account_balance
