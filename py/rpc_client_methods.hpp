#pragma once

// The methods of PyHttpRpcClient, one function each, in the order of the
// class dictionary (py/rpc_client.cpp). The queries of accounts, blocks and
// the cluster live in py/rpc_query_methods.cpp; sending, confirmation,
// airdrops, statuses, workflow and the epoch change in
// py/rpc_transaction_methods.cpp. A result that is a record comes back as the
// Python form of its JSON (a dict, or a list of them).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "py/rpc_client.hpp"
#include "py/toolkit/convert.hpp"
#include "py/toolkit/handle.hpp"
#include "py/value_classes.hpp"

namespace tavro::py::rpc_methods {

using Self = const PyHttpRpcClient&;

std::uint64_t get_balance(Self self, const PyPublicKey& pubkey);
PySignature send_transaction(Self self, ByteVector transaction);
Ref get_account_info(Self self, const PyPublicKey& pubkey);
std::uint64_t get_block_height(Self self);
std::uint64_t get_transaction_count(Self self);
PySignature request_airdrop(Self self, const PyPublicKey& pubkey, std::uint64_t amount);
std::uint64_t get_minimum_balance_for_rent_exemption(Self self, std::uint64_t size);
Ref get_transaction(Self self, const PySignature& signature);
Ref get_signature_statuses(Self self, std::vector<std::string> signatures);
Ref get_subscription(Self self, const PyPublicKey& subscriber, std::string nonce);
Ref get_triggered_transactions(Self self, const PyPublicKey& subscription_account,
                               std::optional<std::uint32_t> limit);
Ref get_epoch_info(Self self);
bool is_blockhash_valid(Self self, const PyHash& blockhash);
std::string get_health(Self self);
std::uint64_t get_block_height_with_config(Self self, std::optional<std::uint64_t> min_context_slot);
Ref get_signatures_for_address(Self self, const PyPublicKey& address);
Ref get_fee_for_message(Self self, std::string message);
Ref get_multiple_accounts(Self self, std::vector<PyPublicKey> pubkeys);
Ref get_accounts_by_owner(Self self, const PyPublicKey& owner);
Ref get_all_accounts(Self self);
Ref get_block(Self self, std::uint64_t block_height);
std::vector<std::uint64_t> get_blocks(Self self, std::uint64_t start_height, std::optional<std::uint64_t> end_height);
Ref get_cluster_nodes(Self self);
std::uint64_t get_config_hash_prefix(Self self);
Ref get_connected_full_nodes(Self self);
std::vector<std::uint32_t> get_connected_validators(Self self);
Ref get_stake_account(Self self, const PyPublicKey& pubkey);
Ref get_token_account_balance(Self self, const PyPublicKey& pubkey);
Ref get_validator_accounts(Self self);
Ref get_validator_health(Self self);
Ref get_transactions(Self self);
Ref get_workflow_lineage(Self self, Ref request);
PySecretSharingPubkey get_secret_sharing_pubkey(Self self);
Ref get_qiv_requests(Self self, const PyPublicKey& creator, std::optional<std::string> nonce);
std::vector<std::uint64_t> get_qiv_missed_duties(Self self, const PyPublicKey& creator, std::string nonce);
Ref send_admin_transaction(Self self, std::string request_json);
Ref send_and_confirm_transaction(Self self, ByteVector transaction);
Ref confirm_transaction(Self self, std::string signature);
Ref request_airdrop_and_confirm(Self self, const PyPublicKey& pubkey, std::uint64_t amount);

}  // namespace tavro::py::rpc_methods
