#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "json/record.hpp"

// getWorkflowLineage: params [GetWorkflowLineageRequest]. Its result is read
// straight into the client's GetWorkflowLineageResponse, so no response
// record lives here.
namespace tavro::api::get_workflow_lineage {

struct GetWorkflowLineageRequest {
  std::uint16_t version = 0;
  std::string signature;  // the transaction's signature text, as the caller gave it
  std::optional<std::uint64_t> max_depth;
  std::optional<bool> include_events;

  static constexpr json::RecordInfo json_record{"GetWorkflowLineageRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetWorkflowLineageRequest::version),
      json::field("signature", &GetWorkflowLineageRequest::signature),
      json::field("maxDepth", &GetWorkflowLineageRequest::max_depth, json::optional),
      json::field("includeEvents", &GetWorkflowLineageRequest::include_events, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_workflow_lineage
