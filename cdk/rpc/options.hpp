#pragma once

// The kit's own argument records of the client's operations: what a caller
// fills in, before the client turns it into the node's request record. An
// absent record (std::nullopt) is told apart from a record of defaults.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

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

// How send_transaction asks the node to handle a transaction. Without a
// record the node is asked for no retries, no preflight and no waiting.
struct SendOptions {
  std::uint32_t max_retries = 0;
  bool skip_preflight = true;
  bool wait_for_execution = false;
};

// How long confirm_transaction keeps asking: `max_attempts` status requests,
// with a pause of `interval_ms` before each one but the first.
struct ConfirmOptions {
  std::uint32_t max_attempts = 10;
  std::uint32_t interval_ms = 200;
};

// The settings of send_and_confirm_transaction, split into a SendOptions
// (never waiting for execution) and a ConfirmOptions.
struct SendAndConfirmOptions {
  std::uint32_t max_retries = 0;
  bool skip_preflight = true;
  std::uint32_t max_attempts = 10;
  std::uint32_t interval_ms = 200;
};

// Which accounts of an owner get_accounts_by_owner asks for.
struct ProgramAccounts {};
struct TokenAccounts {
  std::optional<std::string> mint;
};
using OwnerAccountFilter = std::variant<ProgramAccounts, TokenAccounts>;

// Paging of get_accounts_by_owner: at most `limit` accounts, after the cursor.
struct OwnerAccountsConfig {
  std::optional<std::uint32_t> limit;
  std::optional<std::string> after;
};

}  // namespace tavro::cdk::rpc
