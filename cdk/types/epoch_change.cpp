/*
 * Reads a whole epoch-change request from JSON text through the generic record reader.
 */
#include "cdk/types/epoch_change.hpp"

namespace tavro::cdk::types {

json::Result<SubmitEpochChangeRequest> SubmitEpochChangeRequest::from_json_str(
    std::string_view text) {
  return json::from_json_str<SubmitEpochChangeRequest>(text);
}

}  // namespace tavro::cdk::types
