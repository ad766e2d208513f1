#include "cdk/program/waits.hpp"

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/cancellation_type.hpp>
#include <boost/asio/this_coro.hpp>
#include <fmt/format.h>

#include "cdk/program/backoff.hpp"
#include "cdk/program/diagnostics.hpp"

namespace tavro::cdk::program {

namespace {

using core::diag::Level;
using Fields = std::vector<core::diag::Field>;

// The DEBUG events of the signature waits carry only their fields.
constexpr std::string_view kNoMessage{};

// A poll either decides the wait (success or a definite failure) or leaves
// it undecided.
using PollOutcome = std::optional<Result<void>>;

TavroError timeout_error(std::string message) {
  return TavroError::rpc(RpcErrorDetails{.status = std::nullopt, .code = 0, .message = std::move(message)});
}

asio::awaitable<bool> cancelled() {
  const auto state = co_await asio::this_coro::cancellation_state;
  co_return state.cancelled() != asio::cancellation_type::none;
}

// The schedule every wait shares: poll at once; then, while undecided and
// retries remain, sleep the back-off of the sleeps so far and poll again.
// `Wait` gives `poll(retry_count)` and `timeout()`.
template <class Wait>
asio::awaitable<Result<void>> poll_until_decided(Wait& wait, const RetrySettings& settings) {
  for (std::uint32_t retry_count = 0;; ++retry_count) {
    PollOutcome outcome = co_await wait.poll(retry_count);
    if (outcome) {
      co_return std::move(*outcome);
    }
    if (retry_count >= settings.max_retries) {
      co_return fail(wait.timeout());
    }
    // A dropped wait stops here rather than sleep or ask again; its result
    // is not looked at.
    if (co_await cancelled()) {
      co_return fail(timeout_error("wait cancelled"));
    }
    co_await sleep_for_ms(calculate_backoff(retry_count, settings.base_delay_ms, settings.max_delay_ms, true));
    if (co_await cancelled()) {
      co_return fail(timeout_error("wait cancelled"));
    }
  }
}

// ---------------------------------------------------------------------------

struct BufferWait {
  const rpc::RpcClient& client;
  const sdk::Pubkey& loader_id;
  sdk::Pubkey program_pubkey;
  std::uint64_t expected_size;
  std::uint32_t max_retries;

  asio::awaitable<PollOutcome> poll(std::uint32_t retry_count) {
    auto account = co_await client.get_account_info(program_pubkey);
    // Not there yet, or not answered: both are only reasons to ask again.
    if (!account || account->owner != loader_id) {
      co_return std::nullopt;
    }
    if (account->space >= expected_size) {
      deployment_event(Level::Info, "Program account ready", [&] {
        return std::vector{count_field("retry_count", retry_count), count_field("space", account->space)};
      });
      co_return Result<void>{};
    }
    deployment_event(Level::Debug, "Buffer has correct owner but wrong size, continuing to wait", [&] {
      return std::vector{count_field("retry_count", retry_count), count_field("actual_size", account->space),
                         count_field("expected_size", expected_size)};
    });
    co_return std::nullopt;
  }

  TavroError timeout() const {
    return timeout_error(fmt::format("Timed out waiting for buffer account after {} attempts", max_retries));
  }
};

// The single status that a one-signature request answers with, or none when
// the node does not know the signature yet.
std::optional<types::SignatureStatus> first_status(std::vector<std::optional<types::SignatureStatus>>& statuses) {
  if (statuses.empty() || !statuses.front()) {
    return std::nullopt;
  }
  return std::move(statuses.front());
}

// What the two signature waits share: the one-signature status query, and
// the DEBUG event of a poll that leaves the wait undecided, which names the
// signature (after the chunk, for a chunk write) and keeps its reason as
// `last_error` for the timeout's text.
struct SignatureWait {
  const rpc::RpcClient& client;
  sdk::Signature signature;
  std::optional<std::uint64_t> chunk_index;
  std::uint32_t max_retries;
  std::string last_error;

  // The fields that name the awaited transaction, then `more`.
  Fields fields(Fields more) const {
    Fields all;
    if (chunk_index) {
      all.push_back(count_field("chunk_index", *chunk_index));
    }
    all.push_back(text_field("signature", signature.to_string()));
    all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return all;
  }

  // Keeps `reason` and logs it after the fields `more_fields` makes.
  template <class MoreFields>
  void undecided(std::string reason, MoreFields&& more_fields) {
    last_error = std::move(reason);
    deployment_event(Level::Debug, kNoMessage, [&] {
      auto all = fields(more_fields());
      all.push_back(text_field("last_error", last_error));
      return all;
    });
  }

  // The node's status of the signature, or none, logged as undecided, when
  // the node does not know it yet or the query failed (`failure_text` gives
  // the reason from the query's error).
  template <class FailureText>
  asio::awaitable<std::optional<types::SignatureStatus>> query_status(FailureText failure_text) {
    auto statuses = co_await client.get_signature_statuses(std::vector<sdk::Signature>(1, signature));
    if (!statuses) {
      undecided(failure_text(statuses.error()), [&] { return Fields{text_field("error", statuses.error().debug())}; });
      co_return std::nullopt;
    }
    auto status = first_status(*statuses);
    if (!status) {
      undecided("Transaction not yet processed", [] { return Fields{}; });
    }
    co_return status;
  }
};

struct TransactionWait : SignatureWait {
  asio::awaitable<PollOutcome> poll(std::uint32_t) {
    auto status = co_await query_status([](const TavroError&) { return std::string("Failed to get signature status"); });
    if (!status) {
      co_return std::nullopt;
    }
    if (status->err) {
      co_return fail(TavroError::transaction(fmt::format("Transaction failed with error: {}", *status->err)));
    }
    if (status->executed) {
      deployment_event(Level::Info, "Transaction executed", [&] { return fields({count_field("slot", status->slot)}); });
      co_return Result<void>{};
    }
    undecided("Transaction processed but waiting for confirmation", [&] {
      return Fields{count_field("slot", status->slot), flag_field("executed", status->executed)};
    });
    co_return std::nullopt;
  }

  TavroError timeout() const {
    return timeout_error(
        fmt::format("Timed out waiting for transaction confirmation after {} attempts: {}", max_retries, last_error));
  }
};

struct ChunkWait : SignatureWait {
  asio::awaitable<PollOutcome> poll(std::uint32_t) {
    auto status = co_await query_status([](const TavroError& error) {
      return fmt::format("Failed to get signature status: {}", error.to_string());
    });
    if (!status) {
      co_return std::nullopt;
    }
    if (status->err) {
      co_return fail(TavroError::transaction(
          fmt::format("Chunk {} (signature: {}) failed: {}", *chunk_index, signature.to_string(), *status->err)));
    }
    if (status->executed) {
      deployment_event(Level::Debug, "Chunk write executed", [&] { return fields({count_field("slot", status->slot)}); });
      co_return Result<void>{};
    }
    undecided("Chunk processed but waiting for confirmation", [] { return Fields{}; });
    co_return std::nullopt;
  }

  TavroError timeout() const {
    return timeout_error(fmt::format("Chunk {} timed out after {} attempts: {}", *chunk_index, max_retries, last_error));
  }
};

}  // namespace

asio::awaitable<Result<void>> wait_for_buffer_ready(const rpc::RpcClient& client, RetrySettings settings,
                                                    LoaderType loader_type, sdk::Pubkey program_pubkey,
                                                    std::uint64_t data_len) {
  // The loader keeps a 48-byte header in front of the program.
  const std::uint64_t expected_size = data_len + 48;
  deployment_event(Level::Info, "Waiting for buffer account to be ready", [&] {
    return std::vector{text_field("program_pubkey", program_pubkey.to_string()),
                       count_field("expected_size", expected_size)};
  });
  BufferWait wait{client, loader_program_id(loader_type), program_pubkey, expected_size, settings.max_retries};
  co_return co_await poll_until_decided(wait, settings);
}

asio::awaitable<Result<void>> wait_for_transaction_confirmation(const rpc::RpcClient& client,
                                                                RetrySettings settings,
                                                                sdk::Signature signature) {
  deployment_event(Level::Info, "Waiting for transaction confirmation",
                   [&] { return std::vector{text_field("signature", signature.to_string())}; });
  TransactionWait wait{{client, signature, std::nullopt, settings.max_retries, {}}};
  co_return co_await poll_until_decided(wait, settings);
}

asio::awaitable<Result<void>> wait_for_chunk_processed(const rpc::RpcClient& client, sdk::Signature signature,
                                                       std::uint64_t chunk_index, std::uint32_t max_retries,
                                                       std::uint64_t base_delay_ms, std::uint64_t max_delay_ms) {
  const RetrySettings settings{max_retries, base_delay_ms, max_delay_ms};
  ChunkWait wait{{client, signature, chunk_index, max_retries, {}}};
  co_return co_await poll_until_decided(wait, settings);
}

}  // namespace tavro::cdk::program
