/*
 * Defines the getMultipleAccounts request writers and response readers.
 */
#include "api-types/messages/get_multiple_accounts.hpp"

namespace tavro::api::get_multiple_accounts {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetMultipleAccountsRequest)
TAVRO_JSON_DEFINE_READERS(MultipleAccountsResponse)

}  // namespace tavro::api::get_multiple_accounts
