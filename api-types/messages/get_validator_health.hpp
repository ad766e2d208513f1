#pragma once

#include <cstdint>
#include <tuple>

#include "json/record.hpp"

// getValidatorHealth: params [GetValidatorHealthRequest]; the result is read
// straight into the client's ValidatorHealth.
namespace tavro::api::get_validator_health {

struct GetValidatorHealthRequest {
  std::uint16_t version = 0;

  static constexpr json::RecordInfo json_record{"GetValidatorHealthRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetValidatorHealthRequest::version),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_validator_health
