/*
 * Defines the getAllAccounts config conversion, request writers and response readers; the config
 * forwards to the generic json::to_json.
 */
#include "api-types/messages/get_all_accounts.hpp"

namespace tavro::api::get_all_accounts {

json::Value GetAllAccountsConfig::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetAllAccountsRequest)
TAVRO_JSON_DEFINE_READERS(AllAccountsEntry)
TAVRO_JSON_DEFINE_READERS(GetAllAccountsResponse)

}  // namespace tavro::api::get_all_accounts
