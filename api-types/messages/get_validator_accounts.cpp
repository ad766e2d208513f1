/*
 * Supplies the out-of-line JSON definitions for the macros that the getValidatorAccounts records
 * declare in their header.
 */
#include "api-types/messages/get_validator_accounts.hpp"

namespace tavro::api::get_validator_accounts {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetValidatorAccountsRequest)
TAVRO_JSON_DEFINE_READERS(ValidatorAccountInfo)
TAVRO_JSON_DEFINE_READERS(GetValidatorAccountsResponse)

}  // namespace tavro::api::get_validator_accounts
