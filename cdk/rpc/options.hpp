#pragma once

// The kit's own argument records of the client's operations: what a caller
// fills in, before the client turns it into the node's request record.

#include <cstdint>
#include <optional>
#include <string>

namespace tavro::cdk::rpc {

// What get_workflow_lineage asks about; the signature is sent as given.
struct GetWorkflowLineageRequest {
  std::string signature;
  std::optional<std::uint32_t> max_depth;
  std::optional<bool> include_events;
};

struct TransactionsOptions {
  std::optional<std::string> before;  // a transaction signature
  std::optional<std::uint32_t> limit;
};

struct SignaturesForAddressOptions {
  std::optional<std::string> before;
  std::optional<std::string> until;
  std::optional<std::uint32_t> limit;
};

}  // namespace tavro::cdk::rpc
