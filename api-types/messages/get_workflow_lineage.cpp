/*
 * Defines the request writers for the getWorkflowLineage request record.
 */
#include "api-types/messages/get_workflow_lineage.hpp"

namespace tavro::api::get_workflow_lineage {

TAVRO_JSON_DEFINE_REQUEST_WRITERS(GetWorkflowLineageRequest)

}  // namespace tavro::api::get_workflow_lineage
