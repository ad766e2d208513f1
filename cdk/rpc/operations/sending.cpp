// Sending transactions, asking for test funds, and waiting for either to
// settle.

#include <sodium.h>

#include <fmt/format.h>

#include "api-types/messages/request_airdrop.hpp"
#include "api-types/messages/send_transaction.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/confirmation.hpp"
#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc {

namespace {

// Standard Base64 with padding.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  // ENCODED_LEN counts the terminating NUL, so the buffer is one longer than the text. For
  // example, 3 bytes give 4 characters in a buffer of 5, and the resize below leaves 4.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kVariant);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

// The node answers with the new transaction's signature as text.
Result<sdk::Signature> signature_of(Result<std::string> reply) {
  // A failed call passes its error on unchanged. Only a reply that does not parse as a signature
  // becomes a new operation error, naming the parse problem.
  if (!reply) {
    return fail(std::move(reply.error()));
  }
  auto signature = sdk::Signature::from_str(*reply);
  if (!signature) {
    return fail(detail::operation_error(fmt::format("Invalid signature format: {}", sdk::to_string(signature.error()))));
  }
  return *signature;
}

Operation<sdk::Signature> send(SharedHttpRpcClient client, std::vector<std::uint8_t> transaction,
                               std::optional<SendOptions> options) {
  // Without options, a default SendOptions supplies max_retries, skip_preflight and
  // wait_for_execution. The transaction is always sent as Base64, and min_context_slot is never
  // set.
  const SendOptions settings = options.value_or(SendOptions{});
  const api::send_transaction::SendTransactionRequest request{
      .version = 0,
      .transaction = base64(transaction),
      .config = {.encoding = api::send_transaction::SendTransactionEncoding::Base64,
                 .max_retries = settings.max_retries,
                 .min_context_slot = std::nullopt,
                 .skip_preflight = settings.skip_preflight,
                 .wait_for_execution = settings.wait_for_execution},
  };
  co_return signature_of(co_await client->call<std::string>("sendTransaction", request.to_params()));
}

Operation<sdk::Signature> airdrop(SharedHttpRpcClient client, sdk::Pubkey pubkey, std::uint64_t nubrels) {
  // The pubkey goes as text and nubrels as given. The answer is read as a signature, the same way
  // as for a sent transaction.
  const api::request_airdrop::RequestAirdropRequest request{
      .version = 0, .pubkey = pubkey.to_string(), .nubrels = nubrels};
  co_return signature_of(co_await client->call<std::string>("requestAirdrop", request.to_params()));
}

}  // namespace

Operation<sdk::Signature> HttpRpcClient::send_transaction(std::vector<std::uint8_t> transaction,
                                                          std::optional<SendOptions> options) const {
  return send(self(), std::move(transaction), options);
}

Operation<sdk::Signature> HttpRpcClient::request_airdrop(sdk::Pubkey pubkey, std::uint64_t nubrels) const {
  return airdrop(self(), pubkey, nubrels);
}

Operation<types::ConfirmedTransaction> HttpRpcClient::confirm_transaction(std::string signature,
                                                                          std::optional<ConfirmOptions> options) const {
  // Inside a member function, the plain name would find this member first. The rpc:: qualification
  // reaches the free function of the same name, and the same holds for the two methods below.
  return rpc::confirm_transaction(self(), std::move(signature), options);
}

Operation<types::ConfirmedTransaction> HttpRpcClient::request_airdrop_and_confirm(sdk::Pubkey pubkey,
                                                                                  std::uint64_t nubrels) const {
  return rpc::request_airdrop_and_confirm(self(), pubkey, nubrels);
}

Operation<types::ConfirmedTransaction> HttpRpcClient::send_and_confirm_transaction(
    std::vector<std::uint8_t> transaction, std::optional<SendAndConfirmOptions> options) const {
  return rpc::send_and_confirm_transaction(self(), std::move(transaction), options);
}

}  // namespace tavro::cdk::rpc
