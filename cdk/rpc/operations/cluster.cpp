// The cluster and its validators: health, the epoch, the nodes and their
// connections, validator accounts, the configuration hash, and the network's
// secret-sharing key.

#include <charconv>
#include <string_view>

#include "api-types/messages/get_cluster_nodes.hpp"
#include "api-types/messages/get_connected_full_nodes.hpp"
#include "api-types/messages/get_connected_validators.hpp"
#include "api-types/messages/get_epoch_info.hpp"
#include "api-types/messages/get_health.hpp"
#include "api-types/messages/get_recent_validator_config_hash.hpp"
#include "api-types/messages/get_validator_accounts.hpp"
#include "api-types/messages/get_validator_health.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/conversions.hpp"
#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc {

namespace {

// detailed is left empty. The node's answer is returned as the string it sent, with no checking
// here.
Operation<std::string> health(SharedHttpRpcClient client) {
  const api::get_health::GetHealthRequest request{.version = 0, .detailed = std::nullopt};
  co_return co_await client->call<std::string>("getHealth", request.to_params());
}

// The reply is read straight into the client's ValidatorHealth, so that type's JSON reading
// decides which shapes are accepted.
Operation<types::ValidatorHealth> validator_health(SharedHttpRpcClient client) {
  const api::get_validator_health::GetValidatorHealthRequest request{.version = 0};
  co_return co_await client->call<types::ValidatorHealth>("getValidatorHealth", request.to_params());
}

Operation<types::EpochInfo> epoch_info(SharedHttpRpcClient client) {
  // The config is always sent, even with nothing in it.
  const api::get_epoch_info::GetEpochInfoRequest request{
      .version = 0, .config = api::get_epoch_info::GetEpochInfoConfig{.min_context_slot = std::nullopt}};
  // The node's record is copied field by field into the client's EpochInfo. A field added to one
  // type has to be added here to appear in the result.
  auto reply = co_await client->call<api::get_epoch_info::EpochInfoResponse>("getEpochInfo", request.to_params());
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

// getClusterNodes takes no arguments, so null params are sent in place of a request record.
Operation<std::vector<types::ClusterNodeInfo>> cluster_nodes(SharedHttpRpcClient client) {
  auto reply = co_await client->call<api::get_cluster_nodes::GetClusterNodesResponse>("getClusterNodes",
                                                                                      detail::null_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    std::vector<types::ClusterNodeInfo> nodes;
    nodes.reserve(response.nodes.size());
    // Nodes are taken by mutable reference so that their strings are moved rather than copied. The
    // reply is not read again after this loop. Output order matches the reply's order.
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

// use_frozen is passed into the request as given. Strings are moved out of each validator entry,
// and the node's order is kept.
Operation<std::vector<types::ValidatorAccountInfo>> validator_accounts(SharedHttpRpcClient client, bool use_frozen) {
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

Operation<std::vector<types::ConnectedNode>> connected_full_nodes(SharedHttpRpcClient client) {
  const api::get_connected_full_nodes::GetConnectedFullNodesRequest request{.version = 0};
  auto reply = co_await client->call<api::get_connected_full_nodes::GetConnectedFullNodesResponse>(
      "getConnectedFullNodes", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& nodes) {
    std::vector<types::ConnectedNode> connected;
    connected.reserve(nodes.size());
    // Each key and millisecond pair becomes one ConnectedNode, in the order the reply is iterated.
    // Under the cast, a count of 2^64 + 5 milliseconds comes out as 5.
    for (auto& [key, milliseconds] : nodes) {
      // The node counts in 128 bits; the result keeps the low 64.
      connected.push_back({.public_key = std::move(key), .connected_ms = static_cast<std::uint64_t>(milliseconds)});
    }
    return connected;
  });
}

// The validators come back as 32-bit numbers, read straight from the reply with no reshaping.
Operation<std::vector<std::uint32_t>> connected_validators(SharedHttpRpcClient client) {
  const api::get_connected_validators::GetConnectedValidatorsRequest request{.version = 0};
  co_return co_await client->call<std::vector<std::uint32_t>>("getConnectedValidators", request.to_params());
}

// With config empty, the request carries no options. Only the config hash prefix is kept from the
// response.
Operation<sdk::ConfigHashPrefix> config_hash_prefix(SharedHttpRpcClient client) {
  const api::get_recent_validator_config_hash::GetRecentValidatorConfigHashRequest request{.version = 0,
                                                                                           .config = std::nullopt};
  auto reply = co_await client->call<api::get_recent_validator_config_hash::GetRecentValidatorConfigHashResponse>(
      "getRecentValidatorConfigHash", request.to_params());
  co_return detail::taking(std::move(reply),
                           [](auto&& response) -> sdk::ConfigHashPrefix { return response.config_hash_prefix; });
}

// An epoch written as text: an optional "+", then decimal digits that fit.
std::optional<std::uint64_t> epoch_from_text(std::string_view text) {
  // Only one leading plus is removed, so "++5" still fails the digit check below.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  // std::from_chars does not accept a leading "+" for integers, which is why it is stripped first.
  // The digit check then turns away a bare "+", signs, spaces and any other character before
  // parsing.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  // Leading zeros are accepted: "007" gives 7. With digits only, overflow is the way from_chars
  // can fail here. For example, "18446744073709551616" gives result_out_of_range and so no epoch.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The reply is read as raw JSON because the epoch may come as a number or as text. The pubkey is
// checked first, so a reply lacking both reports the missing pubkey.
Result<SecretSharingPubkey> secret_sharing_pubkey_from_reply(const json::Value& reply) {
  constexpr std::string_view kMissingPubkey = "Missing pubkey field in getSecretSharingPubkey response";
  constexpr std::string_view kInvalidEpoch = "Invalid epoch field in getSecretSharingPubkey response";
  constexpr std::string_view kMissingEpoch =
      "Missing epoch field in getSecretSharingPubkey response: network may not have completed the DKG ceremony";
  const json::Value* pubkey = conversions::member(reply, "pubkey");
  if (pubkey == nullptr || !pubkey->is_string()) {
    return fail(detail::operation_error(std::string(kMissingPubkey)));
  }
  const json::Value* epoch = conversions::member(reply, "epoch");
  std::optional<std::uint64_t> value;
  // A numeric epoch that as_u64 cannot read, and a text epoch that fails epoch_from_text, both end
  // in the invalid-epoch error. An epoch that is absent, null or of any other type gets the
  // missing-epoch message.
  if (epoch != nullptr && epoch->is_number()) {
    value = conversions::as_u64(*epoch);
  } else if (epoch != nullptr && epoch->is_string()) {
    value = epoch_from_text(epoch->get_ref<const json::Value::string_t&>());
  } else {
    return fail(detail::operation_error(std::string(kMissingEpoch)));
  }
  if (!value) {
    return fail(detail::operation_error(std::string(kInvalidEpoch)));
  }
  // The key's form is the caller's to check, when it uses the key.
  return SecretSharingPubkey{.pubkey = pubkey->get_ref<const json::Value::string_t&>(), .epoch = *value};
}

Operation<SecretSharingPubkey> secret_sharing_pubkey(SharedHttpRpcClient client) {
  // Null params are sent. A failed call returns its error before the reply is parsed.
  auto reply = co_await client->call<json::Value>("getSecretSharingPubkey", detail::null_params());
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  co_return secret_sharing_pubkey_from_reply(*reply);
}

}  // namespace

// Each public method below only passes self() and its arguments to the matching free coroutine,
// where the request is built and the reply reshaped.
Operation<std::string> HttpRpcClient::get_health() const { return health(self()); }

Operation<types::ValidatorHealth> HttpRpcClient::get_validator_health() const { return validator_health(self()); }

Operation<types::EpochInfo> HttpRpcClient::get_epoch_info() const { return epoch_info(self()); }

Operation<std::vector<types::ClusterNodeInfo>> HttpRpcClient::get_cluster_nodes() const {
  return cluster_nodes(self());
}

Operation<std::vector<types::ValidatorAccountInfo>> HttpRpcClient::get_validator_accounts(bool use_frozen) const {
  return validator_accounts(self(), use_frozen);
}

Operation<std::vector<types::ConnectedNode>> HttpRpcClient::get_connected_full_nodes() const {
  return connected_full_nodes(self());
}

Operation<std::vector<std::uint32_t>> HttpRpcClient::get_connected_validators() const {
  return connected_validators(self());
}

Operation<sdk::ConfigHashPrefix> HttpRpcClient::get_config_hash_prefix() const { return config_hash_prefix(self()); }

Operation<SecretSharingPubkey> HttpRpcClient::get_secret_sharing_pubkey() const {
  return secret_sharing_pubkey(self());
}

}  // namespace tavro::cdk::rpc
