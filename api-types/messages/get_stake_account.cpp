/*
 * Defines the stake-state reader on top of the generic reader, and expands the request writers
 * plus the readers for the stake info and its response.
 */
#include "api-types/messages/get_stake_account.hpp"

namespace tavro::api::get_stake_account {

json::Result<StakeState> stake_state_from_json(const json::Value& value) {
  return json::from_json<StakeState>(value, json::NullWord::Null);
}

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetStakeAccountRequest)
TAVRO_JSON_DEFINE_READERS(StakeAccountInfo)
TAVRO_JSON_DEFINE_READERS(GetStakeAccountResponse)

}  // namespace tavro::api::get_stake_account
