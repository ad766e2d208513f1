// Looking transactions up: one by its signature, the latest ones, those of
// an address, the statuses of several, their count and a message's fee.

#include "api-types/messages/get_fee_for_message.hpp"
#include "api-types/messages/get_signature_statuses.hpp"
#include "api-types/messages/get_signatures_for_address.hpp"
#include "api-types/messages/get_transaction.hpp"
#include "api-types/messages/get_transaction_count.hpp"
#include "api-types/messages/get_transactions.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/operation_support.hpp"
#include "cdk/rpc/transaction_reply.hpp"

namespace tavro::cdk::rpc {

namespace {

Operation<types::TransactionResponse> transaction(SharedHttpRpcClient client, sdk::Signature signature) {
  // The signature is sent as text. A failed call returns its error before
  // conversions::transaction_response reshapes the typed reply.
  const api::get_transaction::GetTransactionRequest request{.version = 0, .signature = signature.to_string()};
  auto reply = co_await client->call<api::get_transaction::GetTransactionResponse>("getTransaction",
                                                                                   request.to_params());
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  co_return conversions::transaction_response(std::move(*reply));
}

Operation<std::vector<types::TransactionInfo>> transactions(SharedHttpRpcClient client,
                                                            std::optional<TransactionsOptions> config) {
  api::get_transactions::GetTransactionsRequest request{.version = 0, .config = std::nullopt};
  // Without options, the config is left out entirely. With options, the limit goes through
  // detail::node_limit, before is moved in, and encoding and version stay empty.
  if (config) {
    request.config = api::get_transactions::GetTransactionsConfig{
        .limit = detail::node_limit(config->limit),
        .before = std::move(config->before),
        .encoding = std::nullopt,
        .max_supported_transaction_version = std::nullopt,
    };
  }
  auto reply = co_await client->call<api::get_transactions::GetTransactionsResponse>("getTransactions",
                                                                                     request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::TransactionInfo> infos;
    infos.reserve(response.value.size());
    // Entries keep the node's order. Strings are moved out, and each entry's error is turned into
    // text by detail::error_text.
    for (auto& entry : response.value) {
      infos.push_back(types::TransactionInfo{
          .signature = std::move(entry.signature),
          .slot = entry.slot,
          .block_time = entry.block_time,
          .err = detail::error_text(entry.err),
          .version = std::move(entry.version),
      });
    }
    return infos;
  });
}

Operation<std::vector<types::SignatureInfo>> signatures_for_address(SharedHttpRpcClient client, sdk::Pubkey address,
                                                                    std::optional<SignaturesForAddressOptions> config) {
  // The address goes as text. When options are given, the limit goes through detail::node_limit,
  // and before and until are moved in. The reply is read straight into SignatureInfo.
  api::get_signatures_for_address::GetSignaturesForAddressRequest request{
      .version = 0, .address = address.to_string(), .config = std::nullopt};
  if (config) {
    request.config = api::get_signatures_for_address::GetSignaturesForAddressConfig{
        .limit = detail::node_limit(config->limit),
        .before = std::move(config->before),
        .until = std::move(config->until),
    };
  }
  co_return co_await client->call<std::vector<types::SignatureInfo>>("getSignaturesForAddress", request.to_params());
}

Operation<std::vector<std::optional<types::SignatureStatus>>> signature_statuses(
    SharedHttpRpcClient client, std::vector<sdk::Signature> signatures) {
  api::get_signature_statuses::GetSignatureStatusesRequest request{.version = 0, .signatures = {},
                                                                   .config = std::nullopt};
  // Signatures are turned into text in the caller's order, before the request is sent.
  request.signatures.reserve(signatures.size());
  for (const sdk::Signature& signature : signatures) {
    request.signatures.push_back(signature.to_string());
  }
  // A null entry, for a signature the node does not know, fails the reading
  // of the whole reply: every entry of a result is present.
  auto reply = co_await client->call<api::get_signature_statuses::GetSignatureStatusesResponse>(
      "getSignatureStatuses", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<std::optional<types::SignatureStatus>> statuses;
    statuses.reserve(response.value.size());
    // Each entry is put into an optional that is always filled. err becomes its to_string text
    // when the entry has one and stays empty otherwise. executed is copied.
    for (const auto& entry : response.value) {
      // Every entry carries the slot the node answered at, not its own.
      statuses.emplace_back(types::SignatureStatus{
          .slot = response.context.slot,
          .executed = entry.executed,
          .err = entry.err ? std::optional<std::string>(entry.err->to_string()) : std::nullopt,
      });
    }
    return statuses;
  });
}

Operation<std::uint64_t> transaction_count(SharedHttpRpcClient client) {
  const api::get_transaction_count::GetTransactionCountRequest request{.version = 0};
  // Only the count in the response's value is kept.
  auto reply = co_await client->call<api::get_transaction_count::GetTransactionCountResponse>("getTransactionCount",
                                                                                              request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return response.value; });
}

Operation<types::FeeResponse> fee_for_message(SharedHttpRpcClient client, std::string message) {
  // The message is sent as given, with no encoding or checking here. The fee value is wrapped in
  // the client's FeeResponse.
  const api::get_fee_for_message::GetFeeForMessageRequest request{.version = 0, .message = std::move(message)};
  auto reply = co_await client->call<api::get_fee_for_message::GetFeeForMessageResponse>("getFeeForMessage",
                                                                                         request.to_params());
  co_return detail::taking(std::move(reply),
                           [](auto&& response) { return types::FeeResponse{.value = response.value}; });
}

}  // namespace

Operation<types::TransactionResponse> HttpRpcClient::get_transaction(sdk::Signature signature) const {
  return transaction(self(), signature);
}

Operation<std::vector<types::TransactionInfo>> HttpRpcClient::get_transactions(
    std::optional<TransactionsOptions> config) const {
  // config is moved through to the coroutine, which moves its before field into the request.
  return transactions(self(), std::move(config));
}

Operation<std::vector<types::SignatureInfo>> HttpRpcClient::get_signatures_for_address(
    sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) const {
  return signatures_for_address(self(), address, std::move(config));
}

Operation<std::vector<std::optional<types::SignatureStatus>>> HttpRpcClient::get_signature_statuses(
    std::vector<sdk::Signature> signatures) const {
  return signature_statuses(self(), std::move(signatures));
}

Operation<std::uint64_t> HttpRpcClient::get_transaction_count() const { return transaction_count(self()); }

Operation<types::FeeResponse> HttpRpcClient::get_fee_for_message(std::string message) const {
  return fee_for_message(self(), std::move(message));
}

}  // namespace tavro::cdk::rpc
