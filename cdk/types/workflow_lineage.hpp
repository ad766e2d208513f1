#pragma once

// The getWorkflowLineage reply: read from the node and written unchanged for
// Python, so the form below is both what the node sends and what callers
// get. Keys are camelCase; the subscriptions inside each node keep their
// snake_case keys. The node's ids, depths and counts are taken as they come:
// nothing relates "workflowChildren", "leaves" and the listed nodes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "cdk/types/subscription.hpp"
#include "json/record.hpp"

namespace tavro::cdk::types {

// Which limit cut the lineage short; None when the node did not.
enum class TruncationReason : std::uint8_t { MaxDepth, MaxNodes, None };

constexpr std::array<std::string_view, 3> json_enum_texts(TruncationReason) {
  return {"maxDepth", "maxNodes", "none"};
}

// The variant's text as a JSON string ("none" is a string, never null).
json::Value to_json(TruncationReason reason);
json::Result<TruncationReason> truncation_reason_from_json(const json::Value& value);

// Signed bounds, written as {"start": ..., "end": ...}; read also as [start, end].
struct TimestampRange {
  std::int64_t start = 0;
  std::int64_t end = 0;

  static constexpr json::RecordInfo json_record{"TimestampRange"};
  static constexpr auto json_fields = std::tuple{
      json::field("start", &TimestampRange::start),
      json::field("end", &TimestampRange::end),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(TimestampRange);
  friend bool operator==(const TimestampRange&, const TimestampRange&) = default;
};

struct EventData {
  std::string topic;

  static constexpr json::RecordInfo json_record{"EventData"};
  static constexpr auto json_fields = std::tuple{
      json::field("topic", &EventData::topic),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(EventData);
  friend bool operator==(const EventData&, const EventData&) = default;
};

// What triggered a node's transaction.
struct TriggerInfo {
  EventData event;
  std::string subscription_pubkey;  // the triggering subscription's address
  std::optional<TimestampRange> timestamp_range;
  std::optional<std::string> event_account;

  static constexpr json::RecordInfo json_record{"TriggerInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("event", &TriggerInfo::event),
      json::field("subscriptionPubkey", &TriggerInfo::subscription_pubkey),
      json::field("timestampRange", &TriggerInfo::timestamp_range, json::optional),
      json::field("eventAccount", &TriggerInfo::event_account, json::optional),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(TriggerInfo);
  friend bool operator==(const TriggerInfo&, const TriggerInfo&) = default;
};

struct TransactionNodeData {
  std::uint64_t block_height = 0;
  std::int64_t timestamp = 0;
  bool success = false;
  std::uint32_t instruction_count = 0;
  std::vector<std::string> instruction_program_ids;  // program addresses

  static constexpr json::RecordInfo json_record{"TransactionNodeData"};
  static constexpr auto json_fields = std::tuple{
      json::field("blockHeight", &TransactionNodeData::block_height),
      json::field("timestamp", &TransactionNodeData::timestamp),
      json::field("success", &TransactionNodeData::success),
      json::field("instructionCount", &TransactionNodeData::instruction_count),
      json::field("instructionProgramIds", &TransactionNodeData::instruction_program_ids),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(TransactionNodeData);
  friend bool operator==(const TransactionNodeData&, const TransactionNodeData&) = default;
};

struct WorkflowNode {
  std::string id;
  std::uint32_t depth = 0;
  TransactionNodeData data;
  std::vector<Subscription> subscriptions;
  std::optional<TriggerInfo> triggered_by;  // when the node reports one
  std::vector<std::string> workflow_children;
  bool has_more_children = false;  // children beyond those listed

  static constexpr json::RecordInfo json_record{"WorkflowNode"};
  static constexpr auto json_fields = std::tuple{
      json::field("id", &WorkflowNode::id),
      json::field("depth", &WorkflowNode::depth),
      json::field("data", &WorkflowNode::data),
      json::field("subscriptions", &WorkflowNode::subscriptions),
      json::field("triggeredBy", &WorkflowNode::triggered_by, json::optional),
      json::field("workflowChildren", &WorkflowNode::workflow_children),
      json::field("hasMoreChildren", &WorkflowNode::has_more_children),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(WorkflowNode);
  friend bool operator==(const WorkflowNode&, const WorkflowNode&) = default;
};

struct WorkflowLineage {
  std::vector<WorkflowNode> workflow_nodes;

  static constexpr json::RecordInfo json_record{"WorkflowLineage"};
  static constexpr auto json_fields = std::tuple{
      json::field("workflowNodes", &WorkflowLineage::workflow_nodes),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(WorkflowLineage);
  friend bool operator==(const WorkflowLineage&, const WorkflowLineage&) = default;
};

struct GetWorkflowLineageResponse {
  WorkflowLineage lineage;
  std::vector<std::string> leaves;  // ids of the lineage's leaves
  bool truncated = false;           // whether the node cut the lineage short
  TruncationReason truncation_reason = TruncationReason::None;
  std::vector<std::string> continuation_hints;

  static constexpr json::RecordInfo json_record{"GetWorkflowLineageResponse"};
  static constexpr auto json_fields = std::tuple{
      json::field("lineage", &GetWorkflowLineageResponse::lineage),
      json::field("leaves", &GetWorkflowLineageResponse::leaves),
      json::field("truncated", &GetWorkflowLineageResponse::truncated),
      json::field("truncationReason", &GetWorkflowLineageResponse::truncation_reason),
      json::field("continuationHints", &GetWorkflowLineageResponse::continuation_hints),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(GetWorkflowLineageResponse);
  friend bool operator==(const GetWorkflowLineageResponse&, const GetWorkflowLineageResponse&) = default;
};

}  // namespace tavro::cdk::types
