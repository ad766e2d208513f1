#pragma once

// HttpRpcClient: the JSON-RPC 2.0 client of one ledger node.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <fmt/format.h>

#include "cdk/error.hpp"
#include "cdk/rpc/http.hpp"
#include "cdk/rpc/options.hpp"
#include "cdk/rpc/proxy.hpp"
#include "cdk/rpc/traits.hpp"
#include "cdk/types/account.hpp"
#include "cdk/types/cluster.hpp"
#include "cdk/types/transaction.hpp"
#include "cdk/types/workflow_lineage.hpp"
#include "core/diagnostics.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "sdk/hash.hpp"
#include "sdk/message.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk::rpc {

namespace detail {

template <class R>
concept ReadsItself = requires(const json::Value& value) {
  { R::from_json(value) } -> std::same_as<json::Result<R>>;
};

// A record reads itself through its own compiled entry point; a bare text,
// number, list or raw value is read outside any record, where the node's
// texts call null "null".
template <class R>
json::Result<R> read_result(const json::Value& value) {
  if constexpr (ReadsItself<R>) {
    return R::from_json(value);
  } else {
    return json::from_json<R>(value, json::NullWord::Null);
  }
}

template <class P>
json::Value params_json(P&& params) {
  if constexpr (std::same_as<std::remove_cvref_t<P>, json::Value>) {
    return std::forward<P>(params);
  } else {
    return json::to_json(params);
  }
}

// The span "call" for one call of `method`: empty unless a subscriber wants
// INFO spans of the client's target, so that an unwatched call builds nothing.
core::diag::Span call_span(std::string_view method);

}  // namespace detail

class HttpRpcClient {
 public:
  // A client of the node at `url`, whose I/O runs on the process-wide
  // runtime. The URL is not checked here: an unusable one fails each call.
  explicit HttpRpcClient(std::string url);
  // The same on `executor`, with the given proxies instead of the environment's.
  HttpRpcClient(std::string url, asio::any_io_executor executor, ProxySettings proxies);
  HttpRpcClient(const HttpRpcClient&) = delete;
  HttpRpcClient& operator=(const HttpRpcClient&) = delete;

  const std::string& url() const noexcept { return url_; }

  // One JSON-RPC exchange: `params` is sent under `method` (borrowed until
  // the call finishes), and the reply's "result" is read as R. Under a
  // subscriber that wants it, the exchange runs inside an INFO span "call".
  template <class R, class P>
  asio::awaitable<Result<R>> call(std::string_view method, P params) const {
    const core::diag::Span span = detail::call_span(method);
    auto result = co_await exchange(method, detail::params_json(std::move(params)), span);
    if (!result) {
      co_return fail(std::move(result.error()));
    }
    auto value = detail::read_result<R>(*result);
    if (!value) {
      co_return fail(TavroError::rpc(RpcErrorDetails{
          .status = std::nullopt,
          .code = 0,
          .message = fmt::format("Failed to parse result: {}", value.error().message)}));
    }
    co_return std::move(*value);
  }

  // The exchange itself: the reply's "result" as a JSON value, or the error.
  asio::awaitable<Result<json::Value>> exchange(std::string_view method, json::Value params) const;

  // The node's operations. Each takes its arguments by value, so that the
  // awaitable owns them, and does nothing until it is first awaited; each
  // makes one exchange and hands its failure on unchanged.
  asio::awaitable<Result<std::vector<std::uint64_t>>> get_blocks(
      std::uint64_t start_slot, std::optional<std::uint64_t> end_slot) const;
  asio::awaitable<Result<std::string>> get_health() const;
  asio::awaitable<Result<std::uint64_t>> get_balance(sdk::Pubkey pubkey) const;
  asio::awaitable<Result<types::EpochInfo>> get_epoch_info() const;
  asio::awaitable<Result<std::uint64_t>> get_block_height() const;
  // A limit travels as its low 16 bits, the width the node reads.
  asio::awaitable<Result<std::vector<types::TransactionInfo>>> get_transactions(
      std::optional<TransactionsOptions> config) const;
  asio::awaitable<Result<std::vector<types::ClusterNodeInfo>>> get_cluster_nodes() const;
  // Nothing when the account is not a stake account.
  asio::awaitable<Result<std::optional<types::StakeAccountInfo>>> get_stake_account(sdk::Pubkey pubkey) const;
  asio::awaitable<Result<types::IsBlockhashValidResponse>> is_blockhash_valid(sdk::Hash blockhash) const;
  // `message` is the caller's Base58 form of a serialized message, sent as is.
  asio::awaitable<Result<types::FeeResponse>> get_fee_for_message(std::string message) const;
  asio::awaitable<Result<types::ValidatorHealth>> get_validator_health() const;
  asio::awaitable<Result<types::GetWorkflowLineageResponse>> get_workflow_lineage(
      GetWorkflowLineageRequest request) const;
  asio::awaitable<Result<std::vector<std::uint64_t>>> get_qiv_missed_duties(sdk::Pubkey creator,
                                                                            std::string nonce) const;
  asio::awaitable<Result<std::uint64_t>> get_transaction_count() const;
  asio::awaitable<Result<sdk::ConfigHashPrefix>> get_config_hash_prefix() const;
  asio::awaitable<Result<std::vector<types::ValidatorAccountInfo>>> get_validator_accounts(bool use_frozen) const;
  asio::awaitable<Result<std::vector<types::ConnectedNode>>> get_connected_full_nodes() const;
  asio::awaitable<Result<std::vector<std::uint32_t>>> get_connected_validators() const;
  asio::awaitable<Result<types::TokenBalance>> get_token_account_balance(sdk::Pubkey pubkey) const;
  // A limit travels as its low 16 bits, the width the node reads.
  asio::awaitable<Result<std::vector<types::SignatureInfo>>> get_signatures_for_address(
      sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) const;
  asio::awaitable<Result<std::uint64_t>> get_block_height_with_config(
      std::optional<std::uint64_t> min_context_slot) const;
  asio::awaitable<Result<std::uint64_t>> get_minimum_balance_for_rent_exemption(
      std::uint64_t data_length) const;

 private:
  // The exchange, with `span` entered whenever it runs and left before it waits.
  asio::awaitable<Result<json::Value>> exchange(std::string_view method, json::Value params,
                                                const core::diag::Span& span) const;

  std::string url_;
  std::shared_ptr<HttpClient> http_;
  mutable std::atomic<std::uint64_t> next_request_id_{1};
};

static_assert(GenericRpcCaller<HttpRpcClient>);

}  // namespace tavro::cdk::rpc
