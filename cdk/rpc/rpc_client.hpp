#pragma once

// RpcClient: the typed operations of a ledger node's client. HttpRpcClient
// is the implementation that talks JSON-RPC over HTTP; whatever needs a
// client (the confirmation loop, the deployment's waits, an invocation)
// takes this interface, so that a test can hand it an in-process fake.
//
// Every operation takes its arguments by value, so that the awaitable owns
// them, and does nothing until it is first awaited. A client lives in a
// std::shared_ptr: each operation holds its own reference to the client from
// the moment it is created, so the caller may drop theirs at once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "api-types/messages/get_all_accounts.hpp"
#include "cdk/error.hpp"
#include "cdk/rpc/options.hpp"
#include "cdk/threshold_encryption.hpp"
#include "cdk/types/account.hpp"
#include "cdk/types/cluster.hpp"
#include "cdk/types/epoch_change.hpp"
#include "cdk/types/qiv.hpp"
#include "cdk/types/subscription.hpp"
#include "cdk/types/transaction.hpp"
#include "cdk/types/workflow_lineage.hpp"
#include "sdk/hash.hpp"
#include "sdk/message.hpp"
#include "sdk/pubkey.hpp"
#include "sdk/signature.hpp"

namespace tavro::cdk::rpc {

namespace asio = boost::asio;

template <class T>
using Operation = asio::awaitable<Result<T>>;

using OwnerAccounts = std::pair<std::vector<types::OwnerAccount>, std::optional<types::PaginationInfo>>;

class RpcClient : public std::enable_shared_from_this<RpcClient> {
 public:
  virtual ~RpcClient() = default;

  virtual Operation<std::vector<std::uint64_t>> get_blocks(std::uint64_t start_slot,
                                                           std::optional<std::uint64_t> end_slot) const = 0;
  virtual Operation<std::string> get_health() const = 0;
  // In nubrel.
  virtual Operation<std::uint64_t> get_balance(sdk::Pubkey pubkey) const = 0;
  virtual Operation<types::EpochInfo> get_epoch_info() const = 0;
  virtual Operation<types::TransactionResponse> get_transaction(sdk::Signature signature) const = 0;
  virtual Operation<sdk::Signature> request_airdrop(sdk::Pubkey pubkey, std::uint64_t nubrels) const = 0;
  // Fails when the node has no such account.
  virtual Operation<types::AccountInfo> get_account_info(sdk::Pubkey pubkey) const = 0;
  virtual Operation<std::vector<types::AllAccountsEntry>> get_all_accounts(
      std::optional<api::get_all_accounts::GetAllAccountsConfig> config) const = 0;
  virtual Operation<std::uint64_t> get_block_height() const = 0;
  virtual Operation<std::vector<types::QivInfoAndDuties>> get_qiv_requests(
      sdk::Pubkey creator, std::optional<std::string> nonce) const = 0;
  virtual Operation<types::Subscription> get_subscription(sdk::Pubkey subscriber, std::string nonce) const = 0;
  // A limit above 65535 is sent as 65535, the most the node reads.
  virtual Operation<std::vector<types::TransactionInfo>> get_transactions(
      std::optional<TransactionsOptions> config) const = 0;
  // `transaction` is a signed transaction in its wire form.
  virtual Operation<sdk::Signature> send_transaction(std::vector<std::uint8_t> transaction,
                                                     std::optional<SendOptions> options) const = 0;
  virtual Operation<std::vector<types::ClusterNodeInfo>> get_cluster_nodes() const = 0;
  // Nothing when the account is not a stake account.
  virtual Operation<std::optional<types::StakeAccountInfo>> get_stake_account(sdk::Pubkey pubkey) const = 0;
  virtual Operation<types::IsBlockhashValidResponse> is_blockhash_valid(sdk::Hash blockhash) const = 0;
  // Polls the transaction's status until it settles or the attempts run out;
  // `signature` is Base58 text, returned as given.
  virtual Operation<types::ConfirmedTransaction> confirm_transaction(std::string signature,
                                                                     std::optional<ConfirmOptions> options) const = 0;
  // `message` is the caller's Base58 form of a serialized message, sent as is.
  virtual Operation<types::FeeResponse> get_fee_for_message(std::string message) const = 0;
  virtual Operation<types::ValidatorHealth> get_validator_health() const = 0;
  virtual Operation<types::GetWorkflowLineageResponse> get_workflow_lineage(
      GetWorkflowLineageRequest request) const = 0;
  virtual Operation<OwnerAccounts> get_accounts_by_owner(sdk::Pubkey owner, std::optional<OwnerAccountFilter> filter,
                                                         std::optional<OwnerAccountsConfig> config) const = 0;
  // One entry per entry of the reply; nothing where the node has no account.
  virtual Operation<std::vector<std::optional<types::AccountInfo>>> get_multiple_accounts(
      std::vector<sdk::Pubkey> pubkeys) const = 0;
  virtual Operation<std::vector<std::uint64_t>> get_qiv_missed_duties(sdk::Pubkey creator,
                                                                      std::string nonce) const = 0;
  virtual Operation<std::uint64_t> get_transaction_count() const = 0;
  virtual Operation<sdk::ConfigHashPrefix> get_config_hash_prefix() const = 0;
  virtual Operation<std::vector<std::optional<types::SignatureStatus>>> get_signature_statuses(
      std::vector<sdk::Signature> signatures) const = 0;
  virtual Operation<std::vector<types::ValidatorAccountInfo>> get_validator_accounts(bool use_frozen) const = 0;
  // Submits an epoch change; every validator's addresses are checked first.
  virtual Operation<types::SubmitEpochChangeResponse> send_admin_transaction(
      types::SubmitEpochChangeRequest request) const = 0;
  virtual Operation<std::vector<types::ConnectedNode>> get_connected_full_nodes() const = 0;
  virtual Operation<std::vector<std::uint32_t>> get_connected_validators() const = 0;
  virtual Operation<SecretSharingPubkey> get_secret_sharing_pubkey() const = 0;
  virtual Operation<types::TokenBalance> get_token_account_balance(sdk::Pubkey pubkey) const = 0;
  // A limit above 65535 is sent as 65535, the most the node reads.
  virtual Operation<std::vector<types::SignatureInfo>> get_signatures_for_address(
      sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) const = 0;
  virtual Operation<std::vector<types::TriggeredTransaction>> get_triggered_transactions(
      sdk::Pubkey subscription, std::optional<std::uint32_t> limit) const = 0;
  // request_airdrop, then confirm_transaction with its default settings.
  virtual Operation<types::ConfirmedTransaction> request_airdrop_and_confirm(sdk::Pubkey pubkey,
                                                                             std::uint64_t nubrels) const = 0;
  virtual Operation<std::uint64_t> get_block_height_with_config(
      std::optional<std::uint64_t> min_context_slot) const = 0;
  // send_transaction, then confirm_transaction of the signature it returns.
  virtual Operation<types::ConfirmedTransaction> send_and_confirm_transaction(
      std::vector<std::uint8_t> transaction, std::optional<SendAndConfirmOptions> options) const = 0;
  virtual Operation<std::uint64_t> get_minimum_balance_for_rent_exemption(std::uint64_t data_length) const = 0;
  // `details` is "none", "signatures" or anything else for full details.
  virtual Operation<types::BlockInfo> get_block(std::uint64_t height, std::optional<std::string> details) const = 0;

 protected:
  RpcClient() = default;
  RpcClient(const RpcClient&) = delete;
  RpcClient& operator=(const RpcClient&) = delete;
};

}  // namespace tavro::cdk::rpc
