// The operations whose result is the node's reply itself or one field of it.

#include "api-types/messages/get_balance.hpp"
#include "api-types/messages/get_block_height.hpp"
#include "api-types/messages/get_blocks.hpp"
#include "api-types/messages/get_connected_validators.hpp"
#include "api-types/messages/get_fee_for_message.hpp"
#include "api-types/messages/get_health.hpp"
#include "api-types/messages/get_minimum_balance_for_rent_exemption.hpp"
#include "api-types/messages/get_qiv_missed_duties.hpp"
#include "api-types/messages/get_recent_validator_config_hash.hpp"
#include "api-types/messages/get_signatures_for_address.hpp"
#include "api-types/messages/get_transaction_count.hpp"
#include "api-types/messages/get_validator_health.hpp"
#include "api-types/messages/get_workflow_lineage.hpp"
#include "api-types/messages/is_blockhash_valid.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc {

asio::awaitable<Result<std::vector<std::uint64_t>>> HttpRpcClient::get_blocks(
    std::uint64_t start_slot, std::optional<std::uint64_t> end_slot) const {
  const api::get_blocks::GetBlocksRequest request{.version = 0, .start_slot = start_slot, .end_slot = end_slot};
  co_return co_await call<std::vector<std::uint64_t>>("getBlocks", request.to_params());
}

asio::awaitable<Result<std::string>> HttpRpcClient::get_health() const {
  const api::get_health::GetHealthRequest request{.version = 0, .detailed = std::nullopt};
  co_return co_await call<std::string>("getHealth", request.to_params());
}

asio::awaitable<Result<std::uint64_t>> HttpRpcClient::get_balance(sdk::Pubkey pubkey) const {
  const api::get_balance::GetBalanceRequest request{.version = 0, .address = pubkey.to_string()};
  auto reply = co_await call<api::get_balance::GetBalanceResponse>("getBalance", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return response.value; });
}

asio::awaitable<Result<std::uint64_t>> HttpRpcClient::get_block_height() const {
  co_return co_await get_block_height_with_config(std::nullopt);
}

asio::awaitable<Result<types::IsBlockhashValidResponse>> HttpRpcClient::is_blockhash_valid(
    sdk::Hash blockhash) const {
  const api::is_blockhash_valid::IsBlockhashValidRequest request{.version = 0,
                                                                 .blockhash = blockhash.to_string()};
  auto reply = co_await call<api::is_blockhash_valid::IsBlockhashValidResponse>("isBlockhashValid",
                                                                                request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    return types::IsBlockhashValidResponse{.slot = response.context.slot, .value = response.value};
  });
}

asio::awaitable<Result<types::FeeResponse>> HttpRpcClient::get_fee_for_message(std::string message) const {
  const api::get_fee_for_message::GetFeeForMessageRequest request{.version = 0, .message = std::move(message)};
  auto reply = co_await call<api::get_fee_for_message::GetFeeForMessageResponse>("getFeeForMessage",
                                                                                 request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return types::FeeResponse{.value = response.value}; });
}

asio::awaitable<Result<types::ValidatorHealth>> HttpRpcClient::get_validator_health() const {
  const api::get_validator_health::GetValidatorHealthRequest request{.version = 0};
  co_return co_await call<types::ValidatorHealth>("getValidatorHealth", request.to_params());
}

asio::awaitable<Result<types::GetWorkflowLineageResponse>> HttpRpcClient::get_workflow_lineage(
    GetWorkflowLineageRequest request) const {
  const api::get_workflow_lineage::GetWorkflowLineageRequest sent{
      .version = 0,
      .signature = std::move(request.signature),
      .max_depth = request.max_depth,  // widened, never cut
      .include_events = request.include_events,
  };
  co_return co_await call<types::GetWorkflowLineageResponse>("getWorkflowLineage", sent.to_params());
}

asio::awaitable<Result<std::vector<std::uint64_t>>> HttpRpcClient::get_qiv_missed_duties(
    sdk::Pubkey creator, std::string nonce) const {
  const api::get_qiv_missed_duties::GetQivMissedDutiesRequest request{
      .version = 0, .creator = creator.to_string(), .nonce = std::move(nonce)};
  auto reply = co_await call<api::get_qiv_missed_duties::GetQivMissedDutiesResponse>("getQivMissedDuties",
                                                                                     request.to_params());
  co_return detail::taking(std::move(reply), 
      [](auto&& response) { return std::move(response.missed_duties_at_proposal_rounds); });
}

asio::awaitable<Result<std::uint64_t>> HttpRpcClient::get_transaction_count() const {
  const api::get_transaction_count::GetTransactionCountRequest request{.version = 0};
  auto reply = co_await call<api::get_transaction_count::GetTransactionCountResponse>("getTransactionCount",
                                                                                      request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return response.value; });
}

asio::awaitable<Result<sdk::ConfigHashPrefix>> HttpRpcClient::get_config_hash_prefix() const {
  const api::get_recent_validator_config_hash::GetRecentValidatorConfigHashRequest request{
      .version = 0, .config = std::nullopt};
  auto reply = co_await call<api::get_recent_validator_config_hash::GetRecentValidatorConfigHashResponse>(
      "getRecentValidatorConfigHash", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) -> sdk::ConfigHashPrefix {
    return response.config_hash_prefix;
  });
}

asio::awaitable<Result<std::vector<std::uint32_t>>> HttpRpcClient::get_connected_validators() const {
  const api::get_connected_validators::GetConnectedValidatorsRequest request{.version = 0};
  co_return co_await call<std::vector<std::uint32_t>>("getConnectedValidators", request.to_params());
}

asio::awaitable<Result<std::vector<types::SignatureInfo>>> HttpRpcClient::get_signatures_for_address(
    sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) const {
  api::get_signatures_for_address::GetSignaturesForAddressRequest request{
      .version = 0, .address = address.to_string(), .config = std::nullopt};
  if (config) {
    request.config = api::get_signatures_for_address::GetSignaturesForAddressConfig{
        .limit = detail::low_16_bits(config->limit),
        .before = std::move(config->before),
        .until = std::move(config->until),
    };
  }
  co_return co_await call<std::vector<types::SignatureInfo>>("getSignaturesForAddress", request.to_params());
}

asio::awaitable<Result<std::uint64_t>> HttpRpcClient::get_block_height_with_config(
    std::optional<std::uint64_t> min_context_slot) const {
  const api::get_block_height::RequestBlockHeightConfig request{.version = 0,
                                                                .min_context_slot = min_context_slot};
  co_return co_await call<std::uint64_t>("getBlockHeight", request.to_params());
}

asio::awaitable<Result<std::uint64_t>> HttpRpcClient::get_minimum_balance_for_rent_exemption(
    std::uint64_t data_length) const {
  const api::get_minimum_balance_for_rent_exemption::GetMinimumBalanceForRentExemptionRequest request{
      .version = 0, .data_length = data_length};
  co_return co_await call<std::uint64_t>("getMinimumBalanceForRentExemption", request.to_params());
}

}  // namespace tavro::cdk::rpc
