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

namespace {

// Turns the slot range into a getBlocks request and decodes the reply's result straight into slot
// numbers; an absent end_slot is passed on absent, not replaced by a default here.
asio::awaitable<Result<std::vector<std::uint64_t>>> get_blocks_op(SharedHttpRpcClient client, std::uint64_t start_slot, std::optional<std::uint64_t> end_slot) {
  // Every request built in this file sets version 0; to_params() then renders the record as the
  // parameters of the named method.
  const api::get_blocks::GetBlocksRequest request{.version = 0, .start_slot = start_slot, .end_slot = end_slot};
  co_return co_await client->call<std::vector<std::uint64_t>>("getBlocks", request.to_params());
}

}  // namespace

// Each public method in this file passes self() and its arguments by value to a coroutine, so the
// coroutine frame holds its own copies rather than referring to this call's parameters or to this.
Operation<std::vector<std::uint64_t>> HttpRpcClient::get_blocks(std::uint64_t start_slot, std::optional<std::uint64_t> end_slot) const {
  return get_blocks_op(self(), start_slot, std::move(end_slot));
}

namespace {

// Because detailed is left unset, the node gets the plain health request, and the result must
// decode as a string.
asio::awaitable<Result<std::string>> get_health_op(SharedHttpRpcClient client) {
  const api::get_health::GetHealthRequest request{.version = 0, .detailed = std::nullopt};
  co_return co_await client->call<std::string>("getHealth", request.to_params());
}

}  // namespace

Operation<std::string> HttpRpcClient::get_health() const {
  return get_health_op(self());
}

namespace {

// getBalance answers with a wrapper record; only its value field reaches the caller, while a
// failed reply stays a failure through detail::taking.
asio::awaitable<Result<std::uint64_t>> get_balance_op(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  const api::get_balance::GetBalanceRequest request{.version = 0, .address = pubkey.to_string()};
  auto reply = co_await client->call<api::get_balance::GetBalanceResponse>("getBalance", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return response.value; });
}

}  // namespace

Operation<std::uint64_t> HttpRpcClient::get_balance(sdk::Pubkey pubkey) const {
  return get_balance_op(self(), std::move(pubkey));
}

namespace {

// The same request as get_block_height_with_config with no minimum context slot, so both heights
// come from one getBlockHeight path.
asio::awaitable<Result<std::uint64_t>> get_block_height_op(SharedHttpRpcClient client) {
  co_return co_await client->get_block_height_with_config(std::nullopt);
}

}  // namespace

Operation<std::uint64_t> HttpRpcClient::get_block_height() const {
  return get_block_height_op(self());
}

namespace {

asio::awaitable<Result<types::IsBlockhashValidResponse>> is_blockhash_valid_op(SharedHttpRpcClient client, sdk::Hash blockhash) {
  const api::is_blockhash_valid::IsBlockhashValidRequest request{.version = 0,
                                                                 .blockhash = blockhash.to_string()};
  auto reply = co_await client->call<api::is_blockhash_valid::IsBlockhashValidResponse>("isBlockhashValid",
                                                                                request.to_params());
  // The reply's context slot is kept beside the answer, so a caller sees at which slot the node
  // judged the blockhash, e.g. slot 120 with value false.
  co_return detail::taking(std::move(reply), [](auto&& response) {
    return types::IsBlockhashValidResponse{.slot = response.context.slot, .value = response.value};
  });
}

}  // namespace

Operation<types::IsBlockhashValidResponse> HttpRpcClient::is_blockhash_valid(sdk::Hash blockhash) const {
  return is_blockhash_valid_op(self(), std::move(blockhash));
}

namespace {

// The message text is moved into the request as given; nothing here encodes or checks it.
asio::awaitable<Result<types::FeeResponse>> get_fee_for_message_op(SharedHttpRpcClient client, std::string message) {
  const api::get_fee_for_message::GetFeeForMessageRequest request{.version = 0, .message = std::move(message)};
  auto reply = co_await client->call<api::get_fee_for_message::GetFeeForMessageResponse>("getFeeForMessage",
                                                                                 request.to_params());
  // types::FeeResponse is built from the reply's value alone; any other field of the reply record
  // is dropped.
  co_return detail::taking(std::move(reply), [](auto&& response) { return types::FeeResponse{.value = response.value}; });
}

}  // namespace

Operation<types::FeeResponse> HttpRpcClient::get_fee_for_message(std::string message) const {
  return get_fee_for_message_op(self(), std::move(message));
}

namespace {

// Unlike getBalance, the whole result decodes directly into types::ValidatorHealth, with no
// wrapper to unpack.
asio::awaitable<Result<types::ValidatorHealth>> get_validator_health_op(SharedHttpRpcClient client) {
  const api::get_validator_health::GetValidatorHealthRequest request{.version = 0};
  co_return co_await client->call<types::ValidatorHealth>("getValidatorHealth", request.to_params());
}

}  // namespace

Operation<types::ValidatorHealth> HttpRpcClient::get_validator_health() const {
  return get_validator_health_op(self());
}

namespace {

// Copies the kit's own request into the API record field by field: the signature is moved, and an
// absent max_depth or include_events stays absent rather than becoming a default.
asio::awaitable<Result<types::GetWorkflowLineageResponse>> get_workflow_lineage_op(SharedHttpRpcClient client, GetWorkflowLineageRequest request) {
  const api::get_workflow_lineage::GetWorkflowLineageRequest sent{
      .version = 0,
      .signature = std::move(request.signature),
      .max_depth = request.max_depth,  // widened, never cut
      .include_events = request.include_events,
  };
  // The reply decodes straight into the response type, without a wrapper.
  co_return co_await client->call<types::GetWorkflowLineageResponse>("getWorkflowLineage", sent.to_params());
}

}  // namespace

Operation<types::GetWorkflowLineageResponse> HttpRpcClient::get_workflow_lineage(GetWorkflowLineageRequest request) const {
  return get_workflow_lineage_op(self(), std::move(request));
}

namespace {

// The creator key goes out in its string form and the nonce unchanged; the list of proposal rounds
// is then moved out of the reply rather than copied.
asio::awaitable<Result<std::vector<std::uint64_t>>> get_qiv_missed_duties_op(SharedHttpRpcClient client, sdk::Pubkey creator, std::string nonce) {
  const api::get_qiv_missed_duties::GetQivMissedDutiesRequest request{
      .version = 0, .creator = creator.to_string(), .nonce = std::move(nonce)};
  auto reply = co_await client->call<api::get_qiv_missed_duties::GetQivMissedDutiesResponse>("getQivMissedDuties",
                                                                                     request.to_params());
  co_return detail::taking(std::move(reply), 
      [](auto&& response) { return std::move(response.missed_duties_at_proposal_rounds); });
}

}  // namespace

Operation<std::vector<std::uint64_t>> HttpRpcClient::get_qiv_missed_duties(sdk::Pubkey creator, std::string nonce) const {
  return get_qiv_missed_duties_op(self(), std::move(creator), std::move(nonce));
}

namespace {

// Like getBalance, the reply is a wrapper whose value field alone is returned.
asio::awaitable<Result<std::uint64_t>> get_transaction_count_op(SharedHttpRpcClient client) {
  const api::get_transaction_count::GetTransactionCountRequest request{.version = 0};
  auto reply = co_await client->call<api::get_transaction_count::GetTransactionCountResponse>("getTransactionCount",
                                                                                      request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return response.value; });
}

}  // namespace

Operation<std::uint64_t> HttpRpcClient::get_transaction_count() const {
  return get_transaction_count_op(self());
}

namespace {

// Asks with no config; the lambda's explicit return type makes the reply's config_hash_prefix
// convert to sdk::ConfigHashPrefix inside the mapping.
asio::awaitable<Result<sdk::ConfigHashPrefix>> get_config_hash_prefix_op(SharedHttpRpcClient client) {
  const api::get_recent_validator_config_hash::GetRecentValidatorConfigHashRequest request{
      .version = 0, .config = std::nullopt};
  auto reply = co_await client->call<api::get_recent_validator_config_hash::GetRecentValidatorConfigHashResponse>(
      "getRecentValidatorConfigHash", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) -> sdk::ConfigHashPrefix {
    return response.config_hash_prefix;
  });
}

}  // namespace

Operation<sdk::ConfigHashPrefix> HttpRpcClient::get_config_hash_prefix() const {
  return get_config_hash_prefix_op(self());
}

namespace {

// The result decodes straight into a list of 32-bit numbers, with no further mapping.
asio::awaitable<Result<std::vector<std::uint32_t>>> get_connected_validators_op(SharedHttpRpcClient client) {
  const api::get_connected_validators::GetConnectedValidatorsRequest request{.version = 0};
  co_return co_await client->call<std::vector<std::uint32_t>>("getConnectedValidators", request.to_params());
}

}  // namespace

Operation<std::vector<std::uint32_t>> HttpRpcClient::get_connected_validators() const {
  return get_connected_validators_op(self());
}

namespace {

asio::awaitable<Result<std::vector<types::SignatureInfo>>> get_signatures_for_address_op(SharedHttpRpcClient client, sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) {
  // Starts with no config at all, so a caller who passes no options sends no config object, not
  // one with empty fields.
  api::get_signatures_for_address::GetSignaturesForAddressRequest request{
      .version = 0, .address = address.to_string(), .config = std::nullopt};
  if (config) {
    // Only when options are given: limit goes through detail::low_16_bits, while before and until
    // are moved over unchanged and may each stay absent.
    request.config = api::get_signatures_for_address::GetSignaturesForAddressConfig{
        .limit = detail::low_16_bits(config->limit),
        .before = std::move(config->before),
        .until = std::move(config->until),
    };
  }
  // The reply's result must decode as a list of SignatureInfo records.
  co_return co_await client->call<std::vector<types::SignatureInfo>>("getSignaturesForAddress", request.to_params());
}

}  // namespace

Operation<std::vector<types::SignatureInfo>> HttpRpcClient::get_signatures_for_address(sdk::Pubkey address, std::optional<SignaturesForAddressOptions> config) const {
  return get_signatures_for_address_op(self(), std::move(address), std::move(config));
}

namespace {

// An absent min_context_slot is passed on absent; the result decodes straight into a block height.
asio::awaitable<Result<std::uint64_t>> get_block_height_with_config_op(SharedHttpRpcClient client, std::optional<std::uint64_t> min_context_slot) {
  const api::get_block_height::RequestBlockHeightConfig request{.version = 0,
                                                                .min_context_slot = min_context_slot};
  co_return co_await client->call<std::uint64_t>("getBlockHeight", request.to_params());
}

}  // namespace

// Public form of the height query; get_block_height is this with nothing set.
Operation<std::uint64_t> HttpRpcClient::get_block_height_with_config(std::optional<std::uint64_t> min_context_slot) const {
  return get_block_height_with_config_op(self(), std::move(min_context_slot));
}

namespace {

// data_length is sent as given, and the reply's result is the balance as a plain number.
asio::awaitable<Result<std::uint64_t>> get_minimum_balance_for_rent_exemption_op(SharedHttpRpcClient client, std::uint64_t data_length) {
  const api::get_minimum_balance_for_rent_exemption::GetMinimumBalanceForRentExemptionRequest request{
      .version = 0, .data_length = data_length};
  co_return co_await client->call<std::uint64_t>("getMinimumBalanceForRentExemption", request.to_params());
}

}  // namespace

Operation<std::uint64_t> HttpRpcClient::get_minimum_balance_for_rent_exemption(std::uint64_t data_length) const {
  return get_minimum_balance_for_rent_exemption_op(self(), data_length);
}

}  // namespace tavro::cdk::rpc
