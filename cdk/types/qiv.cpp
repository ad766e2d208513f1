/*
 * Writes qiv duties and requests to JSON through the generic record writer, and a list of requests
 * through the shared list writer.
 */
#include "cdk/types/qiv.hpp"

#include "cdk/types/json_lists.hpp"

namespace tavro::cdk::types {

json::Value QivDuty::to_json() const { return json::to_json(*this); }

json::Value QivInfoAndDuties::to_json() const { return json::to_json(*this); }

json::Value QivInfoAndDuties::list_to_json(std::span<const QivInfoAndDuties> requests) {
  return types::list_to_json(requests);
}

}  // namespace tavro::cdk::types
