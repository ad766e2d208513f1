/*
 * Stands in for a real RPC client in tests by giving every operation it overrides the same body,
 * which hands that operation's name to one protected helper. The helper turns the name into an
 * rpc-kind TavroError with no status, code 0 and the name in the message, so a test that forgets
 * to script a call learns which one. The overrides ignore their arguments and keep the base
 * class's const signatures, so a subclass can replace any one of them independently. The failure
 * is handed back through the returned Operation by the helper's co_return, and the call site
 * itself returns normally.
 */
#pragma once

// An in-process RpcClient for tests of what takes a client: every operation
// fails with "not scripted: {operation}" until a test overrides it.

#include <string>

#include <fmt/format.h>

#include "cdk/rpc/rpc_client.hpp"

namespace tavro::cdk::rpc::testing {

// A test derives from this class and overrides only the calls its scenario needs. Any other call
// the code under test makes then fails with that call's own name instead of returning a made-up
// default.
class UnscriptedRpcClient : public RpcClient {
 public:
  // Each override below has the same shape: the return type of the interface method, and the
  // helper instantiated with that Operation's value type. A new RpcClient method needs a matching
  // override here or this class cannot be instantiated if the base declares it pure.
  Operation<std::vector<std::uint64_t>> get_blocks(std::uint64_t, std::optional<std::uint64_t>) const override {
    return unscripted<std::vector<std::uint64_t>>("get_blocks");
  }
  Operation<std::string> get_health() const override {
    return unscripted<std::string>("get_health");
  }
  Operation<std::uint64_t> get_balance(sdk::Pubkey) const override {
    return unscripted<std::uint64_t>("get_balance");
  }
  Operation<types::EpochInfo> get_epoch_info() const override {
    return unscripted<types::EpochInfo>("get_epoch_info");
  }
  Operation<types::TransactionResponse> get_transaction(sdk::Signature) const override {
    return unscripted<types::TransactionResponse>("get_transaction");
  }
  Operation<sdk::Signature> request_airdrop(sdk::Pubkey, std::uint64_t) const override {
    return unscripted<sdk::Signature>("request_airdrop");
  }
  Operation<types::AccountInfo> get_account_info(sdk::Pubkey) const override {
    return unscripted<types::AccountInfo>("get_account_info");
  }
  Operation<std::vector<types::AllAccountsEntry>> get_all_accounts(
      std::optional<api::get_all_accounts::GetAllAccountsConfig>) const override {
    return unscripted<std::vector<types::AllAccountsEntry>>("get_all_accounts");
  }
  Operation<std::uint64_t> get_block_height() const override {
    return unscripted<std::uint64_t>("get_block_height");
  }
  Operation<std::vector<types::QivInfoAndDuties>> get_qiv_requests(
      sdk::Pubkey, std::optional<std::string>) const override {
    return unscripted<std::vector<types::QivInfoAndDuties>>("get_qiv_requests");
  }
  Operation<types::Subscription> get_subscription(sdk::Pubkey, std::string) const override {
    return unscripted<types::Subscription>("get_subscription");
  }
  Operation<std::vector<types::TransactionInfo>> get_transactions(std::optional<TransactionsOptions>) const override {
    return unscripted<std::vector<types::TransactionInfo>>("get_transactions");
  }
  Operation<sdk::Signature> send_transaction(std::vector<std::uint8_t>, std::optional<SendOptions>) const override {
    return unscripted<sdk::Signature>("send_transaction");
  }
  Operation<std::vector<types::ClusterNodeInfo>> get_cluster_nodes() const override {
    return unscripted<std::vector<types::ClusterNodeInfo>>("get_cluster_nodes");
  }
  // Although the result type is optional, an unscripted call fails and does not yield an empty
  // optional, so code under test cannot mistake an unscripted lookup for a missing stake account.
  Operation<std::optional<types::StakeAccountInfo>> get_stake_account(sdk::Pubkey) const override {
    return unscripted<std::optional<types::StakeAccountInfo>>("get_stake_account");
  }
  Operation<types::IsBlockhashValidResponse> is_blockhash_valid(sdk::Hash) const override {
    return unscripted<types::IsBlockhashValidResponse>("is_blockhash_valid");
  }
  Operation<types::ConfirmedTransaction> confirm_transaction(
      std::string, std::optional<ConfirmOptions>) const override {
    return unscripted<types::ConfirmedTransaction>("confirm_transaction");
  }
  Operation<types::FeeResponse> get_fee_for_message(std::string) const override {
    return unscripted<types::FeeResponse>("get_fee_for_message");
  }
  Operation<types::ValidatorHealth> get_validator_health() const override {
    return unscripted<types::ValidatorHealth>("get_validator_health");
  }
  Operation<types::GetWorkflowLineageResponse> get_workflow_lineage(GetWorkflowLineageRequest) const override {
    return unscripted<types::GetWorkflowLineageResponse>("get_workflow_lineage");
  }
  Operation<OwnerAccounts> get_accounts_by_owner(
      sdk::Pubkey, std::optional<OwnerAccountFilter>, std::optional<OwnerAccountsConfig>) const override {
    return unscripted<OwnerAccounts>("get_accounts_by_owner");
  }
  // The per-key optional results are never produced here either; the whole call fails as one.
  Operation<std::vector<std::optional<types::AccountInfo>>> get_multiple_accounts(
      std::vector<sdk::Pubkey>) const override {
    return unscripted<std::vector<std::optional<types::AccountInfo>>>("get_multiple_accounts");
  }
  Operation<std::vector<std::uint64_t>> get_qiv_missed_duties(sdk::Pubkey, std::string) const override {
    return unscripted<std::vector<std::uint64_t>>("get_qiv_missed_duties");
  }
  Operation<std::uint64_t> get_transaction_count() const override {
    return unscripted<std::uint64_t>("get_transaction_count");
  }
  Operation<sdk::ConfigHashPrefix> get_config_hash_prefix() const override {
    return unscripted<sdk::ConfigHashPrefix>("get_config_hash_prefix");
  }
  Operation<std::vector<std::optional<types::SignatureStatus>>> get_signature_statuses(
      std::vector<sdk::Signature>) const override {
    return unscripted<std::vector<std::optional<types::SignatureStatus>>>("get_signature_statuses");
  }
  Operation<std::vector<types::ValidatorAccountInfo>> get_validator_accounts(bool) const override {
    return unscripted<std::vector<types::ValidatorAccountInfo>>("get_validator_accounts");
  }
  Operation<types::SubmitEpochChangeResponse> send_admin_transaction(types::SubmitEpochChangeRequest) const override {
    return unscripted<types::SubmitEpochChangeResponse>("send_admin_transaction");
  }
  Operation<std::vector<types::ConnectedNode>> get_connected_full_nodes() const override {
    return unscripted<std::vector<types::ConnectedNode>>("get_connected_full_nodes");
  }
  Operation<std::vector<std::uint32_t>> get_connected_validators() const override {
    return unscripted<std::vector<std::uint32_t>>("get_connected_validators");
  }
  Operation<SecretSharingPubkey> get_secret_sharing_pubkey() const override {
    return unscripted<SecretSharingPubkey>("get_secret_sharing_pubkey");
  }
  Operation<types::TokenBalance> get_token_account_balance(sdk::Pubkey) const override {
    return unscripted<types::TokenBalance>("get_token_account_balance");
  }
  Operation<std::vector<types::SignatureInfo>> get_signatures_for_address(
      sdk::Pubkey, std::optional<SignaturesForAddressOptions>) const override {
    return unscripted<std::vector<types::SignatureInfo>>("get_signatures_for_address");
  }
  Operation<std::vector<types::TriggeredTransaction>> get_triggered_transactions(
      sdk::Pubkey, std::optional<std::uint32_t>) const override {
    return unscripted<std::vector<types::TriggeredTransaction>>("get_triggered_transactions");
  }
  // Compound operations such as this one and send_and_confirm_transaction fail under their own
  // names and do not call request_airdrop or confirm_transaction, so scripting the parts alone
  // does not make the compound call succeed.
  Operation<types::ConfirmedTransaction> request_airdrop_and_confirm(sdk::Pubkey, std::uint64_t) const override {
    return unscripted<types::ConfirmedTransaction>("request_airdrop_and_confirm");
  }
  Operation<std::uint64_t> get_block_height_with_config(std::optional<std::uint64_t>) const override {
    return unscripted<std::uint64_t>("get_block_height_with_config");
  }
  Operation<types::ConfirmedTransaction> send_and_confirm_transaction(
      std::vector<std::uint8_t>, std::optional<SendAndConfirmOptions>) const override {
    return unscripted<types::ConfirmedTransaction>("send_and_confirm_transaction");
  }
  Operation<std::uint64_t> get_minimum_balance_for_rent_exemption(std::uint64_t) const override {
    return unscripted<std::uint64_t>("get_minimum_balance_for_rent_exemption");
  }
  Operation<types::BlockInfo> get_block(std::uint64_t, std::optional<std::string>) const override {
    return unscripted<types::BlockInfo>("get_block");
  }

 protected:
  // Static and protected, so a subclass can call it for operations it wants to keep failing, or
  // for its own helpers, without needing an instance. T is the Operation's value type and must
  // match the override's return type.
  template <class T>
  static Operation<T> unscripted(std::string name) {
    // For example unscripted<std::uint64_t>("get_balance") completes with the message "not
    // scripted: get_balance", code 0 and an empty status. Tests can match on that text to see
    // which call went unscripted.
    co_return fail(TavroError::rpc(
        RpcErrorDetails{.status = std::nullopt, .code = 0, .message = fmt::format("not scripted: {}", name)}));
  }
};

}  // namespace tavro::cdk::rpc::testing
