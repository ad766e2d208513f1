/*
 * Out-of-line JSON conversion for the getAccountInfo records: both configs forward to the generic
 * json::to_json, and the macros define the request writers and response reader.
 */
#include "api-types/messages/get_account_info.hpp"

namespace tavro::api::get_account_info {

json::Value DataSliceConfig::to_json() const { return json::to_json(*this); }
json::Value GetAccountInfoConfig::to_json() const { return json::to_json(*this); }
TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetAccountInfoRequest)
TAVRO_JSON_DEFINE_READERS(AccountInfoResponse)

}  // namespace tavro::api::get_account_info
