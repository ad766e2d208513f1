#include "api-types/messages/get_connected_validators.hpp"

namespace tavro::api::get_connected_validators {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetConnectedValidatorsRequest)

json::Result<GetConnectedValidatorsResponse> read_response(const json::Value& value) {
  return json::from_json<GetConnectedValidatorsResponse>(value, json::NullWord::Null);
}

}  // namespace tavro::api::get_connected_validators
