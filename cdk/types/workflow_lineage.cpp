/*
 * Defines the JSON writer and readers for each record of the getWorkflowLineage reply, generated
 * from the field tables declared in the header, plus the text conversions of TruncationReason.
 */
#include "cdk/types/workflow_lineage.hpp"

namespace tavro::cdk::types {

// Writes the variant's text from json_enum_texts, so None becomes the string "none".
json::Value to_json(TruncationReason reason) { return json::to_json(reason); }

json::Result<TruncationReason> truncation_reason_from_json(const json::Value& value) {
  return json::from_json<TruncationReason>(value);
}

// Each record's writer and readers, compiled once here from its field table.
#define TAVRO_LINEAGE_RECORD(T)                                    \
  json::Value T::to_json() const { return json::to_json(*this); } \
  TAVRO_JSON_DEFINE_READERS(T)

TAVRO_LINEAGE_RECORD(TimestampRange)
TAVRO_LINEAGE_RECORD(EventData)
TAVRO_LINEAGE_RECORD(TriggerInfo)
TAVRO_LINEAGE_RECORD(TransactionNodeData)
TAVRO_LINEAGE_RECORD(WorkflowNode)
TAVRO_LINEAGE_RECORD(WorkflowLineage)
TAVRO_LINEAGE_RECORD(GetWorkflowLineageResponse)

#undef TAVRO_LINEAGE_RECORD

}  // namespace tavro::cdk::types
