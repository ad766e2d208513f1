#pragma once

// HttpRpcClient: the JSON-RPC 2.0 client of one ledger node.

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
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
#include "cdk/rpc/process_transport.hpp"
#include "cdk/rpc/proxy.hpp"
#include "cdk/rpc/reply.hpp"
#include "cdk/rpc/rpc_client.hpp"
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

class HttpRpcClient final : public RpcClient {
  // Only create() makes a client, so that every client lives in a shared_ptr
  // that its operations can hold on to.
  class Key {
    friend class HttpRpcClient;
    Key() = default;
  };

 public:
  // A client of the node at `url`, whose I/O runs on the process-wide
  // runtime. The URL is not checked here: an unusable one fails each call.
  // Nothing starts here: the runtime and the HTTP client are made at the
  // first call, in each process that calls (see ProcessTransport).
  static std::shared_ptr<HttpRpcClient> create(std::string url);
  // The same on `executor`, with the given proxies instead of the
  // environment's. A child made by fork() makes its HTTP client on the same
  // executor, which the child must be able to run.
  static std::shared_ptr<HttpRpcClient> create(std::string url, asio::any_io_executor executor,
                                               ProxySettings proxies);

  // `executor`: none for the shared runtime.
  HttpRpcClient(Key, std::string url, std::optional<asio::any_io_executor> executor, ProxySettings proxies);

  const std::string& url() const noexcept { return url_; }

  // One JSON-RPC exchange: `params` is sent under `method`, and the reply's
  // "result" is read as R. The awaitable owns a reference to the client, the
  // method name and the params. Under a subscriber that wants it, the
  // exchange runs inside an INFO span "call".
  template <class R, class P>
  asio::awaitable<Result<R>> call(std::string_view method, P params) const {
    return call_as<R>(self(), std::string(method), detail::params_json(std::move(params)));
  }

  // The exchange itself: the reply's "result" as a JSON value, or the error.
  asio::awaitable<Result<json::Value>> exchange(std::string_view method, json::Value params) const;

  Operation<std::vector<std::uint64_t>> get_blocks(std::uint64_t start_slot,
                                                   std::optional<std::uint64_t> end_slot) const override;
  Operation<std::string> get_health() const override;
  Operation<std::uint64_t> get_balance(sdk::Pubkey pubkey) const override;
  Operation<types::EpochInfo> get_epoch_info() const override;
  Operation<types::TransactionResponse> get_transaction(sdk::Signature signature) const override;
  Operation<sdk::Signature> request_airdrop(sdk::Pubkey pubkey, std::uint64_t nubrels) const override;
  Operation<types::AccountInfo> get_account_info(sdk::Pubkey pubkey) const override;
  Operation<std::vector<types::AllAccountsEntry>> get_all_accounts(
      std::optional<api::get_all_accounts::GetAllAccountsConfig> config) const override;
  Operation<std::uint64_t> get_block_height() const override;
  Operation<std::vector<types::QivInfoAndDuties>> get_qiv_requests(sdk::Pubkey creator,
                                                                   std::optional<std::string> nonce) const override;
  Operation<types::Subscription> get_subscription(sdk::Pubkey subscriber, std::string nonce) const override;
  Operation<std::vector<types::TransactionInfo>> get_transactions(
      std::optional<TransactionsOptions> config) const override;
  Operation<sdk::Signature> send_transaction(std::vector<std::uint8_t> transaction,
                                             std::optional<SendOptions> options) const override;
  Operation<std::vector<types::ClusterNodeInfo>> get_cluster_nodes() const override;
  Operation<std::optional<types::StakeAccountInfo>> get_stake_account(sdk::Pubkey pubkey) const override;
  Operation<types::IsBlockhashValidResponse> is_blockhash_valid(sdk::Hash blockhash) const override;
  Operation<types::ConfirmedTransaction> confirm_transaction(std::string signature,
                                                             std::optional<ConfirmOptions> options) const override;
  Operation<types::FeeResponse> get_fee_for_message(std::string message) const override;
  Operation<types::ValidatorHealth> get_validator_health() const override;
  Operation<types::GetWorkflowLineageResponse> get_workflow_lineage(GetWorkflowLineageRequest request) const override;
  Operation<OwnerAccounts> get_accounts_by_owner(sdk::Pubkey owner, std::optional<OwnerAccountFilter> filter,
                                                 std::optional<OwnerAccountsConfig> config) const override;
  Operation<std::vector<std::optional<types::AccountInfo>>> get_multiple_accounts(
      std::vector<sdk::Pubkey> pubkeys) const override;
  Operation<std::vector<std::uint64_t>> get_qiv_missed_duties(sdk::Pubkey creator, std::string nonce) const override;
  Operation<std::uint64_t> get_transaction_count() const override;
  Operation<sdk::ConfigHashPrefix> get_config_hash_prefix() const override;
  Operation<std::vector<std::optional<types::SignatureStatus>>> get_signature_statuses(
      std::vector<sdk::Signature> signatures) const override;
  Operation<std::vector<types::ValidatorAccountInfo>> get_validator_accounts(bool use_frozen) const override;
  Operation<types::SubmitEpochChangeResponse> send_admin_transaction(
      types::SubmitEpochChangeRequest request) const override;
  Operation<std::vector<types::ConnectedNode>> get_connected_full_nodes() const override;
  Operation<std::vector<std::uint32_t>> get_connected_validators() const override;
  Operation<SecretSharingPubkey> get_secret_sharing_pubkey() const override;
  Operation<types::TokenBalance> get_token_account_balance(sdk::Pubkey pubkey) const override;
  Operation<std::vector<types::SignatureInfo>> get_signatures_for_address(
      sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) const override;
  Operation<std::vector<types::TriggeredTransaction>> get_triggered_transactions(
      sdk::Pubkey subscription, std::optional<std::uint32_t> limit) const override;
  Operation<types::ConfirmedTransaction> request_airdrop_and_confirm(sdk::Pubkey pubkey,
                                                                     std::uint64_t nubrels) const override;
  Operation<std::uint64_t> get_block_height_with_config(std::optional<std::uint64_t> min_context_slot) const override;
  Operation<types::ConfirmedTransaction> send_and_confirm_transaction(
      std::vector<std::uint8_t> transaction, std::optional<SendAndConfirmOptions> options) const override;
  Operation<std::uint64_t> get_minimum_balance_for_rent_exemption(std::uint64_t data_length) const override;
  Operation<types::BlockInfo> get_block(std::uint64_t height, std::optional<std::string> details) const override;

  // This client, shared: what an operation holds while it runs.
  std::shared_ptr<const HttpRpcClient> self() const {
    return std::static_pointer_cast<const HttpRpcClient>(shared_from_this());
  }

 private:
  template <class R>
  static asio::awaitable<Result<R>> call_as(std::shared_ptr<const HttpRpcClient> client, std::string method,
                                            json::Value params) {
    const core::diag::Span span = detail::call_span(method);
    std::optional<R> out;
    const ReplyReader read_reply = [&out](HttpResponse reply) -> Result<void> {
      // Most replies read straight from their text; the value tree is built
      // only for the others, and says what is wrong with them.
      if (auto direct = result_in_one_pass<R>(reply)) {
        out = std::move(*direct);
        return {};
      }
      auto result = result_of_reply(std::move(reply));
      if (!result) {
        return fail(std::move(result.error()));
      }
      auto value = detail::read_result<R>(*result);
      if (!value) {
        return fail(TavroError::rpc(RpcErrorDetails{
            .status = std::nullopt,
            .code = 0,
            .message = fmt::format("Failed to parse result: {}", value.error().message)}));
      }
      out = std::move(*value);
      return {};
    };
    auto done = co_await client->exchange_reply(method, std::move(params), span, read_reply);
    if (!done) {
      co_return fail(std::move(done.error()));
    }
    co_return *std::move(out);
  }

  static asio::awaitable<Result<json::Value>> exchange_as(std::shared_ptr<const HttpRpcClient> client,
                                                          std::string method, json::Value params);

  // The exchange, with `span` entered whenever it runs and left before it
  // waits. The caller keeps the client, `method` and `span` alive.
  asio::awaitable<Result<json::Value>> exchange(std::string_view method, json::Value params,
                                                const core::diag::Span& span) const;
  // The same up to the node's reply, which `read_reply` turns into the
  // call's outcome, inside the span like the rest of the exchange.
  using ReplyReader = std::function<Result<void>(HttpResponse)>;
  asio::awaitable<Result<void>> exchange_reply(std::string_view method, json::Value params,
                                               const core::diag::Span& span, const ReplyReader& read_reply) const;

  std::string url_;
  ProcessTransport transport_;
  mutable std::atomic<std::uint64_t> next_request_id_{1};
};

// What an operation of HttpRpcClient holds while it runs.
using SharedHttpRpcClient = std::shared_ptr<const HttpRpcClient>;

static_assert(GenericRpcCaller<HttpRpcClient>);

}  // namespace tavro::cdk::rpc
