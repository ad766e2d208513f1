#pragma once

#include <cstdint>
#include <tuple>

#include "json/record.hpp"

// getMinimumBalanceForRentExemption: params
// [GetMinimumBalanceForRentExemptionRequest], result a u64 in nubrel.
namespace tavro::api::get_minimum_balance_for_rent_exemption {

struct GetMinimumBalanceForRentExemptionRequest {
  std::uint16_t version = 0;
  std::uint64_t data_length = 0;  // account data bytes to be rent exempt

  static constexpr json::RecordInfo json_record{"GetMinimumBalanceForRentExemptionRequest",
                                                json::NullWord::Null};
  // The node spells this one key in snake_case.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetMinimumBalanceForRentExemptionRequest::version),
      json::field("data_length", &GetMinimumBalanceForRentExemptionRequest::data_length),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_minimum_balance_for_rent_exemption
