// The administrative change of epoch: the new validator set, every address
// checked before anything is sent.

#include <fmt/format.h>

#include "api-types/messages/submit_epoch_change.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/operation_support.hpp"
#include "sdk/multiaddr.hpp"

namespace tavro::cdk::rpc {

namespace {

// The braces are part of the text: the host protocols it may start with.
constexpr std::string_view kNotTcpHost =
    "Invalid network service address: must be a TCP-host multiaddr of the shape "
    "/{{ip4,ip6,dns,dns4,dns6}}/<host>/tcp/<port> (canonically followed by /http or /https) (got '{}')";

// One validator as the node takes it: its three addresses parsed, the
// network service address first, which alone must name a TCP host.
Result<api::submit_epoch_change::ValidatorInfoRequest> convert_validator_info_request(
    const types::ValidatorInfoRequest& validator) {
  // The network service address is parsed and checked first, so a validator with several bad
  // addresses reports this one. It must both parse and pass is_tcp_host_multiaddr; the consensus
  // and subdag sync addresses only need to parse.
  auto network_service = sdk::Multiaddr::from_str(validator.network_service_address);
  if (!network_service) {
    return fail(detail::operation_error(
        fmt::format("Invalid network service address: {}", network_service.error().to_string())));
  }
  if (!sdk::is_tcp_host_multiaddr(*network_service)) {
    // The rejected address is shown as network_service->to_string() renders it, not as the caller
    // wrote it. That text fills the single {} left once the doubled braces become literal ones.
    return fail(detail::operation_error(fmt::format(kNotTcpHost, network_service->to_string())));
  }
  auto consensus = sdk::Multiaddr::from_str(validator.consensus_address);
  if (!consensus) {
    return fail(detail::operation_error(fmt::format("Invalid consensus address: {}", consensus.error().to_string())));
  }
  auto subdag_sync = sdk::Multiaddr::from_str(validator.subdag_sync_address);
  if (!subdag_sync) {
    return fail(
        detail::operation_error(fmt::format("Invalid subdag sync address: {}", subdag_sync.error().to_string())));
  }
  // The three parsed addresses are moved in. Stake, hostname and the four keys are copied
  // unchanged from the caller's record.
  return api::submit_epoch_change::ValidatorInfoRequest{
      .stake = validator.stake,
      .consensus_address = std::move(*consensus),
      .subdag_sync_address = std::move(*subdag_sync),
      .network_service_address = std::move(*network_service),
      .hostname = validator.hostname,
      .authority_key = validator.authority_key,
      .protocol_key = validator.protocol_key,
      .network_key = validator.network_key,
      .signing_key = validator.signing_key,
  };
}

Operation<types::SubmitEpochChangeResponse> submit_epoch_change(SharedHttpRpcClient client,
                                                                types::SubmitEpochChangeRequest request) {
  // The sent record starts with no validators and no consensus config. Both are filled below only
  // after every address has passed.
  api::submit_epoch_change::SubmitEpochChangeRequest sent{
      .version = 0, .new_epoch = request.new_epoch, .validators = {}, .consensus_config = std::nullopt};
  sent.validators.reserve(request.validators.size());
  // Validators are converted in the caller's order. The first failure ends the operation with that
  // validator's error, before any request is made.
  for (const types::ValidatorInfoRequest& validator : request.validators) {
    auto converted = convert_validator_info_request(validator);
    if (!converted) {
      co_return fail(std::move(converted.error()));
    }
    sent.validators.push_back(std::move(*converted));
  }
  // Without a consensus config from the caller, the sent request's config stays empty. With one,
  // its six fields are copied across.
  if (const auto& config = request.consensus_config) {
    sent.consensus_config = api::submit_epoch_change::EpochConsensusConfigRequest{
        .num_leaders_per_round = config->num_leaders_per_round,  // widened
        .max_transactions_in_block_bytes = config->max_transactions_in_block_bytes,
        .max_num_transactions_in_block = config->max_num_transactions_in_block,
        .max_transaction_size_bytes = config->max_transaction_size_bytes,
        .gc_depth = config->gc_depth,
        .zstd_compression = config->zstd_compression,
    };
  }
  co_return co_await client->call<types::SubmitEpochChangeResponse>("submitEpochChange", sent.to_params());
}

}  // namespace

// Moves the caller's request into the coroutine, so its validator list is not copied.
Operation<types::SubmitEpochChangeResponse> HttpRpcClient::send_admin_transaction(
    types::SubmitEpochChangeRequest request) const {
  return submit_epoch_change(self(), std::move(request));
}

}  // namespace tavro::cdk::rpc
