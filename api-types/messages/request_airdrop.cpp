/*
 * Defines the request writers for the requestAirdrop request record.
 */
#include "api-types/messages/request_airdrop.hpp"

namespace tavro::api::request_airdrop {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(RequestAirdropRequest)

}  // namespace tavro::api::request_airdrop
