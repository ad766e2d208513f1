#pragma once

#include <cstdint>
#include <tuple>

#include "json/record.hpp"

// getConnectedValidators: params [GetConnectedValidatorsRequest], result a
// list of u32 validator ids.
namespace tavro::api::get_connected_validators {

struct GetConnectedValidatorsRequest {
  std::uint16_t version = 0;

  static constexpr json::RecordInfo json_record{"GetConnectedValidatorsRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetConnectedValidatorsRequest::version),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_connected_validators
