/*
 * Defines the getMinimumBalanceForRentExemption request writers; the reply is a plain number.
 */
#include "api-types/messages/get_minimum_balance_for_rent_exemption.hpp"

namespace tavro::api::get_minimum_balance_for_rent_exemption {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetMinimumBalanceForRentExemptionRequest)

}  // namespace tavro::api::get_minimum_balance_for_rent_exemption
