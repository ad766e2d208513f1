// The operations whose reply record becomes a result record of another
// shape: fields carried over, node error values kept as compact JSON text.

#include "api-types/messages/get_cluster_nodes.hpp"
#include "api-types/messages/get_connected_full_nodes.hpp"
#include "api-types/messages/get_epoch_info.hpp"
#include "api-types/messages/get_stake_account.hpp"
#include "api-types/messages/get_token_account_balance.hpp"
#include "api-types/messages/get_transactions.hpp"
#include "api-types/messages/get_validator_accounts.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/conversions.hpp"
#include "cdk/rpc/operation_support.hpp"
#include "json/writer.hpp"

namespace tavro::cdk::rpc {

namespace {

// The node's error value as text; null counts as no error.
std::optional<std::string> error_text(const std::optional<json::Value>& err) {
  // An absent member and a member holding JSON null both give nullopt, so a result's err is set
  // only when the node sent an actual error value.
  if (!err || err->is_null()) {
    return std::nullopt;
  }
  // Any other value is kept whole as compact JSON, whatever its shape: an object written as
  // {"code": 3} becomes the text {"code":3}.
  return json::compact_text(*err);
}

// The params of a method without a request record: [null].
json::Value null_params() {
  json::Value params = json::Value::array();
  // The array holds one null element, not zero elements; getClusterNodes is the caller shown here
  // that sends it.
  params.push_back(nullptr);
  return params;
}

// Maps each stake state of the reply record onto the result enumerator of the same name, one for
// one.
types::StakeState stake_state(api::get_stake_account::StakeState state) {
  using From = api::get_stake_account::StakeState;
  using To = types::StakeState;
  switch (state) {
    case From::Inactive: return To::Inactive;
    case From::Activating: return To::Activating;
    case From::Active: return To::Active;
    case From::Deactivating: return To::Deactivating;
    case From::Unbonding: return To::Unbonding;
  }
  // Reached only for a value that none of the five cases names, which an enum can still hold; such
  // a value reads as Inactive.
  return To::Inactive;
}

}  // namespace

namespace {

// The client handle is taken by value, so the coroutine frame keeps its own copy across the
// suspension at co_await.
asio::awaitable<Result<types::EpochInfo>> get_epoch_info_op(SharedHttpRpcClient client) {
  // The config is always sent, even with nothing in it.
  const api::get_epoch_info::GetEpochInfoRequest request{
      .version = 0, .config = api::get_epoch_info::GetEpochInfoConfig{.min_context_slot = std::nullopt}};
  auto reply = co_await client->call<api::get_epoch_info::EpochInfoResponse>("getEpochInfo", request.to_params());
  // Each counter of the result takes the reply counter of the same name; nothing is renamed or
  // recomputed.
  co_return detail::taking(std::move(reply), [](auto&& info) {
    return types::EpochInfo{
        .epoch = info.epoch,
        .slot_index = info.slot_index,
        .slots_in_epoch = info.slots_in_epoch,
        .absolute_slot = info.absolute_slot,
        .block_height = info.block_height,
        .transaction_count = info.transaction_count,
    };
  });
}

}  // namespace

Operation<types::EpochInfo> HttpRpcClient::get_epoch_info() const {
  return get_epoch_info_op(self());
}

namespace {

asio::awaitable<Result<std::vector<types::TransactionInfo>>> get_transactions_op(SharedHttpRpcClient client, std::optional<TransactionsOptions> config) {
  // Without options the request record holds no config at all, only the version.
  api::get_transactions::GetTransactionsRequest request{.version = 0, .config = std::nullopt};
  if (config) {
    // The caller's limit passes through detail::low_16_bits, and the before cursor is moved out of
    // the options, which the coroutine owns by value; encoding and
    // max_supported_transaction_version are left unset.
    request.config = api::get_transactions::GetTransactionsConfig{
        .limit = detail::low_16_bits(config->limit),
        .before = std::move(config->before),
        .encoding = std::nullopt,
        .max_supported_transaction_version = std::nullopt,
    };
  }
  auto reply = co_await client->call<api::get_transactions::GetTransactionsResponse>("getTransactions",
                                                                             request.to_params());
  // Entries keep the node's order; signature and version are moved out of the reply record, and
  // err goes through error_text, so an entry whose err is null gets no error text.
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::TransactionInfo> infos;
    infos.reserve(response.value.size());
    for (auto& entry : response.value) {
      infos.push_back(types::TransactionInfo{
          .signature = std::move(entry.signature),
          .slot = entry.slot,
          .block_time = entry.block_time,
          .err = error_text(entry.err),
          .version = std::move(entry.version),
      });
    }
    return infos;
  });
}

}  // namespace

// The options are moved into the coroutine, which keeps them until the request record is built.
Operation<std::vector<types::TransactionInfo>> HttpRpcClient::get_transactions(std::optional<TransactionsOptions> config) const {
  return get_transactions_op(self(), std::move(config));
}

namespace {

asio::awaitable<Result<std::vector<types::ClusterNodeInfo>>> get_cluster_nodes_op(SharedHttpRpcClient client) {
  // This method has no request record, so its params are the fixed [null] array from null_params.
  auto reply = co_await client->call<api::get_cluster_nodes::GetClusterNodesResponse>("getClusterNodes", null_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::ClusterNodeInfo> nodes;
    // Reserving the node count up front means the loop below never reallocates the vector.
    nodes.reserve(response.nodes.size());
    for (auto& node : response.nodes) {
      nodes.push_back(types::ClusterNodeInfo{
          .stake = node.stake,
          .address = std::move(node.address),
          .hostname = std::move(node.hostname),
          .authority_pubkey = std::move(node.authority_pubkey),
          .protocol_pubkey = std::move(node.protocol_pubkey),
          .network_pubkey = std::move(node.network_pubkey),
          .last_committed_round = node.last_committed_round,
      });
    }
    return nodes;
  });
}

}  // namespace

Operation<std::vector<types::ClusterNodeInfo>> HttpRpcClient::get_cluster_nodes() const {
  return get_cluster_nodes_op(self());
}

namespace {

asio::awaitable<Result<std::optional<types::StakeAccountInfo>>> get_stake_account_op(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  // The key travels as its text form, and use_frozen is always false here.
  const api::get_stake_account::GetStakeAccountRequest request{
      .version = 0, .pubkey = pubkey.to_string(), .use_frozen = false};
  auto reply = co_await client->call<api::get_stake_account::GetStakeAccountResponse>("getStakeAccount",
                                                                              request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) -> std::optional<types::StakeAccountInfo> {
    // An empty value in the reply gives a successful result of nullopt, not an error: the call
    // worked and found no stake account.
    if (!response.value) {
      return std::nullopt;
    }
    auto& stake = *response.value;
    // The state is translated by stake_state; the balances and request values are copied, and the
    // four key texts are moved out of the reply.
    return types::StakeAccountInfo{
        .state = stake_state(stake.state),
        .nubrels = stake.nubrels,
        .delegated_balance = stake.delegated_balance,
        .undelegated_balance = stake.undelegated_balance,
        .activation_requested = stake.activation_requested,
        .deactivation_requested = stake.deactivation_requested,
        .validator = std::move(stake.validator),
        .admin_authority = std::move(stake.admin_authority),
        .withdraw_authority = std::move(stake.withdraw_authority),
        .reward_receiver = std::move(stake.reward_receiver),
    };
  });
}

}  // namespace

Operation<std::optional<types::StakeAccountInfo>> HttpRpcClient::get_stake_account(sdk::Pubkey pubkey) const {
  // The pubkey is moved into the coroutine, which turns it into text only when it builds the
  // request.
  return get_stake_account_op(self(), std::move(pubkey));
}

namespace {

asio::awaitable<Result<std::vector<types::ValidatorAccountInfo>>> get_validator_accounts_op(SharedHttpRpcClient client, bool use_frozen) {
  // use_frozen comes straight from the caller, unlike getStakeAccount, which always sends false.
  const api::get_validator_accounts::GetValidatorAccountsRequest request{.version = 0, .use_frozen = use_frozen};
  auto reply = co_await client->call<api::get_validator_accounts::GetValidatorAccountsResponse>("getValidatorAccounts",
                                                                                        request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::ValidatorAccountInfo> validators;
    validators.reserve(response.value.size());
    for (auto& validator : response.value) {
      validators.push_back(types::ValidatorAccountInfo{
          .commission = validator.commission,
          .pubkey = std::move(validator.pubkey),
          .signing_key = std::move(validator.signing_key),
          .withdrawal_key = std::move(validator.withdrawal_key),
          .stake = validator.stake,
          .address = std::move(validator.address),
          .subdag_sync_address = std::move(validator.subdag_sync_address),
      });
    }
    return validators;
  });
}

}  // namespace

Operation<std::vector<types::ValidatorAccountInfo>> HttpRpcClient::get_validator_accounts(bool use_frozen) const {
  return get_validator_accounts_op(self(), use_frozen);
}

namespace {

asio::awaitable<Result<std::vector<types::ConnectedNode>>> get_connected_full_nodes_op(SharedHttpRpcClient client) {
  const api::get_connected_full_nodes::GetConnectedFullNodesRequest request{.version = 0};
  auto reply = co_await client->call<api::get_connected_full_nodes::GetConnectedFullNodesResponse>(
      "getConnectedFullNodes", request.to_params());
  // This reply record is itself the collection of node entries, so its size sets the reservation
  // directly.
  co_return detail::taking(std::move(reply), [](auto&& nodes) {
    std::vector<types::ConnectedNode> connected;
    connected.reserve(nodes.size());
    // Each entry is split into its key and its connection time; keeping the low 64 bits means a
    // count of 2^64 + 5 ms comes out as 5.
    for (auto& [key, milliseconds] : nodes) {
      // The node counts in 128 bits; the result keeps the low 64.
      connected.push_back({.public_key = std::move(key), .connected_ms = static_cast<std::uint64_t>(milliseconds)});
    }
    return connected;
  });
}

}  // namespace

Operation<std::vector<types::ConnectedNode>> HttpRpcClient::get_connected_full_nodes() const {
  return get_connected_full_nodes_op(self());
}

namespace {

asio::awaitable<Result<types::TokenBalance>> get_token_account_balance_op(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  // The token account is named by its pubkey's text form.
  const api::get_token_account_balance::GetTokenAccountBalanceRequest request{.version = 0,
                                                                             .address = pubkey.to_string()};
  auto reply = co_await client->call<api::get_token_account_balance::GetTokenAccountBalanceResponse>(
      "getTokenAccountBalance", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    // amount and ui_amount_string stay texts moved out of the reply, and decimals is copied, so no
    // number is parsed or rescaled here.
    return types::TokenBalance{
        .amount = std::move(response.value.amount),
        .decimals = response.value.decimals,
        .ui_amount_string = std::move(response.value.ui_amount_string),
    };
  });
}

}  // namespace

Operation<types::TokenBalance> HttpRpcClient::get_token_account_balance(sdk::Pubkey pubkey) const {
  return get_token_account_balance_op(self(), std::move(pubkey));
}

}  // namespace tavro::cdk::rpc
