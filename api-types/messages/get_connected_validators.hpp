#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "json/record.hpp"

// getConnectedValidators: params [GetConnectedValidatorsRequest], result a
// bare list of validator ids, GetConnectedValidatorsResponse.
namespace tavro::api::get_connected_validators {

struct GetConnectedValidatorsRequest {
  std::uint16_t version = 0;

  static constexpr json::RecordInfo json_record{"GetConnectedValidatorsRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetConnectedValidatorsRequest::version),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

using GetConnectedValidatorsResponse = std::vector<std::uint32_t>;

// The reply's result: a JSON array of u32 ids. Outside any record, null is
// described the node API's way.
json::Result<GetConnectedValidatorsResponse> read_response(const json::Value& value);

}  // namespace tavro::api::get_connected_validators
