// Workflows on the ledger: subscriptions and the transactions they
// triggered, Qiv requests and their missed duties, and a transaction's
// workflow lineage.

#include <fmt/format.h>

#include "api-types/messages/get_qiv_missed_duties.hpp"
#include "api-types/messages/get_qiv_requests.hpp"
#include "api-types/messages/get_subscription.hpp"
#include "api-types/messages/get_triggered_transactions.hpp"
#include "api-types/messages/get_workflow_lineage.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc {

namespace {

Operation<types::Subscription> subscription(SharedHttpRpcClient client, sdk::Pubkey subscriber, std::string nonce) {
  // The subscriber goes as text and the nonce is moved in. The reply's subscription is moved into
  // Subscription::from_shared for conversion.
  const api::get_subscription::GetSubscriptionRequest request{
      .version = 0, .subscriber = subscriber.to_string(), .nonce = std::move(nonce)};
  auto reply = co_await client->call<api::get_subscription::GetSubscriptionResponse>("getSubscription",
                                                                                     request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    return types::Subscription::from_shared(std::move(response.subscription));
  });
}

Operation<std::vector<types::TriggeredTransaction>> triggered_transactions(SharedHttpRpcClient client,
                                                                          sdk::Pubkey subscription,
                                                                          std::optional<std::uint32_t> limit) {
  // No request record: the params are the account's text, then the limit's
  // decimal text when there is one.
  json::Value params = json::Value::array();
  params.push_back(subscription.to_string());
  if (limit) {
    // The limit goes as a decimal string, not a JSON number: a limit of 25 is sent as "25". The
    // array has one element without a limit and two with one.
    params.push_back(fmt::format("{}", *limit));
  }
  auto reply = co_await client->call<api::get_triggered_transactions::GetTriggeredTransactionsResponse>(
      "getTriggeredTransactions", std::move(params));
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::TriggeredTransaction> transactions;
    transactions.reserve(response.transactions.size());
    // Entries keep the node's order. The signature is moved and block_number copied into each
    // result.
    for (auto& transaction : response.transactions) {
      transactions.push_back(types::TriggeredTransaction{.signature = std::move(transaction.signature),
                                                         .block_number = transaction.block_number});
    }
    return transactions;
  });
}

Operation<std::vector<types::QivInfoAndDuties>> qiv_requests(SharedHttpRpcClient client, sdk::Pubkey creator,
                                                             std::optional<std::string> nonce) {
  // An empty nonce optional stays empty in the request record. Only the creator is turned into
  // text.
  const api::get_qiv_requests::GetQivRequestsRequest request{
      .version = 0, .creator = creator.to_string(), .nonce = std::move(nonce)};
  auto reply = co_await client->call<api::get_qiv_requests::GetQivRequestsResponse>("getQivRequests",
                                                                                    request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::QivInfoAndDuties> requests;
    requests.reserve(response.qiv_requests.size());
    for (auto& qiv : response.qiv_requests) {
      // Each request's duties are converted first, because that list is moved into the finished
      // entry below. Both lists keep the node's order, and strings are moved rather than copied.
      std::vector<types::QivDuty> duties;
      duties.reserve(qiv.duties.size());
      for (auto& duty : qiv.duties) {
        duties.push_back(types::QivDuty{.target_timestamp = std::move(duty.target_timestamp),
                                        .assigned_validators = std::move(duty.assigned_validators)});
      }
      requests.push_back(types::QivInfoAndDuties{
          .creator = std::move(qiv.creator),
          .nonce = std::move(qiv.nonce),
          .is_active = qiv.is_active,
          .description = std::move(qiv.description),
          .update_frequency = std::move(qiv.update_frequency),
          .starting_timestamp = std::move(qiv.starting_timestamp),
          .created_at = std::move(qiv.created_at),
          .validators_per_duty = qiv.validators_per_duty,
          .qiv_request_delay_ms = qiv.qiv_request_delay_ms,
          .duties = std::move(duties),
      });
    }
    return requests;
  });
}

Operation<std::vector<std::uint64_t>> qiv_missed_duties(SharedHttpRpcClient client, sdk::Pubkey creator,
                                                        std::string nonce) {
  const api::get_qiv_missed_duties::GetQivMissedDutiesRequest request{
      .version = 0, .creator = creator.to_string(), .nonce = std::move(nonce)};
  auto reply = co_await client->call<api::get_qiv_missed_duties::GetQivMissedDutiesResponse>("getQivMissedDuties",
                                                                                             request.to_params());
  // The list of proposal-round numbers is moved out of the response unchanged.
  co_return detail::taking(std::move(reply),
                           [](auto&& response) { return std::move(response.missed_duties_at_proposal_rounds); });
}

Operation<types::GetWorkflowLineageResponse> workflow_lineage(SharedHttpRpcClient client,
                                                              GetWorkflowLineageRequest request) {
  // The caller's request is rebuilt as the node's request record: the signature is moved and
  // include_events copied. The reply is read straight into GetWorkflowLineageResponse with no
  // reshaping.
  const api::get_workflow_lineage::GetWorkflowLineageRequest sent{
      .version = 0,
      .signature = std::move(request.signature),
      .max_depth = request.max_depth,  // widened, never cut
      .include_events = request.include_events,
  };
  co_return co_await client->call<types::GetWorkflowLineageResponse>("getWorkflowLineage", sent.to_params());
}

}  // namespace

// Each public method below only passes self() and its arguments, moving strings and records, to
// the matching free coroutine.
Operation<types::Subscription> HttpRpcClient::get_subscription(sdk::Pubkey subscriber, std::string nonce) const {
  return subscription(self(), subscriber, std::move(nonce));
}

Operation<std::vector<types::TriggeredTransaction>> HttpRpcClient::get_triggered_transactions(
    sdk::Pubkey subscription, std::optional<std::uint32_t> limit) const {
  return triggered_transactions(self(), subscription, limit);
}

Operation<std::vector<types::QivInfoAndDuties>> HttpRpcClient::get_qiv_requests(
    sdk::Pubkey creator, std::optional<std::string> nonce) const {
  return qiv_requests(self(), creator, std::move(nonce));
}

Operation<std::vector<std::uint64_t>> HttpRpcClient::get_qiv_missed_duties(sdk::Pubkey creator,
                                                                           std::string nonce) const {
  return qiv_missed_duties(self(), creator, std::move(nonce));
}

Operation<types::GetWorkflowLineageResponse> HttpRpcClient::get_workflow_lineage(
    GetWorkflowLineageRequest request) const {
  return workflow_lineage(self(), std::move(request));
}

}  // namespace tavro::cdk::rpc
