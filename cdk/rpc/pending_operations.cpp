// The operations still being written: each fails at once, saying so.

#include "cdk/rpc/client.hpp"

namespace tavro::cdk::rpc {

namespace {

// Builds the failing Operation for one operation name; T only fixes the result type, so each
// public method below can return the call directly and only the name differs between them.
template <class T>
Operation<T> not_yet(const char* name) {
  // When run, it yields an RPC error with no HTTP status, code 0 and a message such as "get_block
  // is not available yet"; no request is sent to the node.
  co_return fail(TavroError::rpc(RpcErrorDetails{
      .status = std::nullopt, .code = 0, .message = fmt::format("{} is not available yet", name)}));
}

}  // namespace

// Every parameter is left unnamed and ignored, so the result is the same error naming
// get_transaction whatever signature is passed.
Operation<types::TransactionResponse> HttpRpcClient::get_transaction(sdk::Signature) const {
  return not_yet<types::TransactionResponse>("get_transaction");
}
Operation<sdk::Signature> HttpRpcClient::request_airdrop(sdk::Pubkey, std::uint64_t) const {
  return not_yet<sdk::Signature>("request_airdrop");
}
Operation<types::AccountInfo> HttpRpcClient::get_account_info(sdk::Pubkey) const {
  return not_yet<types::AccountInfo>("get_account_info");
}
Operation<std::vector<types::AllAccountsEntry>> HttpRpcClient::get_all_accounts(
    std::optional<api::get_all_accounts::GetAllAccountsConfig>) const {
  return not_yet<std::vector<types::AllAccountsEntry>>("get_all_accounts");
}
Operation<std::vector<types::QivInfoAndDuties>> HttpRpcClient::get_qiv_requests(sdk::Pubkey,
                                                                                std::optional<std::string>) const {
  return not_yet<std::vector<types::QivInfoAndDuties>>("get_qiv_requests");
}
Operation<types::Subscription> HttpRpcClient::get_subscription(sdk::Pubkey, std::string) const {
  return not_yet<types::Subscription>("get_subscription");
}
// Neither the transaction bytes nor the SendOptions are read; an absent record and a filled one
// give the same failure.
Operation<sdk::Signature> HttpRpcClient::send_transaction(std::vector<std::uint8_t>, std::optional<SendOptions>) const {
  return not_yet<sdk::Signature>("send_transaction");
}
Operation<types::ConfirmedTransaction> HttpRpcClient::confirm_transaction(std::string,
                                                                          std::optional<ConfirmOptions>) const {
  return not_yet<types::ConfirmedTransaction>("confirm_transaction");
}
// Neither the filter variant nor the paging config is read, so ProgramAccounts and TokenAccounts
// filters fail alike.
Operation<OwnerAccounts> HttpRpcClient::get_accounts_by_owner(sdk::Pubkey, std::optional<OwnerAccountFilter>,
                                                              std::optional<OwnerAccountsConfig>) const {
  return not_yet<OwnerAccounts>("get_accounts_by_owner");
}
Operation<std::vector<std::optional<types::AccountInfo>>> HttpRpcClient::get_multiple_accounts(
    std::vector<sdk::Pubkey>) const {
  return not_yet<std::vector<std::optional<types::AccountInfo>>>("get_multiple_accounts");
}
Operation<std::vector<std::optional<types::SignatureStatus>>> HttpRpcClient::get_signature_statuses(
    std::vector<sdk::Signature>) const {
  return not_yet<std::vector<std::optional<types::SignatureStatus>>>("get_signature_statuses");
}
Operation<types::SubmitEpochChangeResponse> HttpRpcClient::send_admin_transaction(
    types::SubmitEpochChangeRequest) const {
  return not_yet<types::SubmitEpochChangeResponse>("send_admin_transaction");
}
// Even with no arguments at all this fails the same way, and the error text is its only output.
Operation<SecretSharingPubkey> HttpRpcClient::get_secret_sharing_pubkey() const {
  return not_yet<SecretSharingPubkey>("get_secret_sharing_pubkey");
}
Operation<std::vector<types::TriggeredTransaction>> HttpRpcClient::get_triggered_transactions(
    sdk::Pubkey, std::optional<std::uint32_t>) const {
  return not_yet<std::vector<types::TriggeredTransaction>>("get_triggered_transactions");
}
Operation<types::ConfirmedTransaction> HttpRpcClient::request_airdrop_and_confirm(sdk::Pubkey, std::uint64_t) const {
  return not_yet<types::ConfirmedTransaction>("request_airdrop_and_confirm");
}
// The SendAndConfirmOptions record is ignored too: there is no send, and no status requests are
// repeated at any interval.
Operation<types::ConfirmedTransaction> HttpRpcClient::send_and_confirm_transaction(
    std::vector<std::uint8_t>, std::optional<SendAndConfirmOptions>) const {
  return not_yet<types::ConfirmedTransaction>("send_and_confirm_transaction");
}
// Both the slot number and the optional string are ignored.
Operation<types::BlockInfo> HttpRpcClient::get_block(std::uint64_t, std::optional<std::string>) const {
  return not_yet<types::BlockInfo>("get_block");
}

}  // namespace tavro::cdk::rpc
