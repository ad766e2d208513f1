/*
 * Collects, in one tuple, the node reply record types that the record fuzz targets read, and turns
 * a selector byte into one of those types. visit_record reduces the byte modulo the tuple's size,
 * so every byte value picks some record. The visitor is a template lambda that is called with the
 * picked record as its template argument and no run-time arguments. Each record's reading code is
 * therefore instantiated once per target, and the caller chooses among them at run time. Adding or
 * reordering types in NodeRecords changes which record a stored corpus input selects.
 */
#pragma once

// The node API records that the record fuzz targets read: the replies of the
// node's operations, from flat ones to the most nested. The input's first
// byte picks the record; the rest is what the node sent.

#include <cstdint>
#include <tuple>
#include <utility>

#include "api-types/messages/get_account_info.hpp"
#include "api-types/messages/get_accounts_by_owner.hpp"
#include "api-types/messages/get_all_accounts.hpp"
#include "api-types/messages/get_balance.hpp"
#include "api-types/messages/get_cluster_nodes.hpp"
#include "api-types/messages/get_connected_full_nodes.hpp"
#include "api-types/messages/get_epoch_info.hpp"
#include "api-types/messages/get_fee_for_message.hpp"
#include "api-types/messages/get_multiple_accounts.hpp"
#include "api-types/messages/get_qiv_missed_duties.hpp"
#include "api-types/messages/get_qiv_requests.hpp"
#include "api-types/messages/get_recent_validator_config_hash.hpp"
#include "api-types/messages/get_signature_statuses.hpp"
#include "api-types/messages/get_stake_account.hpp"
#include "api-types/messages/get_subscription.hpp"
#include "api-types/messages/get_token_account_balance.hpp"
#include "api-types/messages/get_transaction.hpp"
#include "api-types/messages/get_transaction_count.hpp"
#include "api-types/messages/get_transactions.hpp"
#include "api-types/messages/get_triggered_transactions.hpp"
#include "api-types/messages/get_validator_accounts.hpp"
#include "api-types/messages/is_blockhash_valid.hpp"
#include "json/record.hpp"

namespace tavro::fuzz {

using NodeRecords = std::tuple<
    api::get_account_info::AccountInfoResponse, api::get_accounts_by_owner::GetAccountsByOwnerResponse,
    api::get_all_accounts::GetAllAccountsResponse, api::get_balance::GetBalanceResponse,
    api::get_cluster_nodes::GetClusterNodesResponse,
    api::get_connected_full_nodes::GetConnectedFullNodesResponse,
    api::get_epoch_info::EpochInfoResponse, api::get_fee_for_message::GetFeeForMessageResponse,
    api::get_multiple_accounts::MultipleAccountsResponse,
    api::get_qiv_missed_duties::GetQivMissedDutiesResponse,
    api::get_qiv_requests::GetQivRequestsResponse,
    api::get_recent_validator_config_hash::GetRecentValidatorConfigHashResponse,
    api::get_signature_statuses::GetSignatureStatusesResponse,
    api::get_stake_account::GetStakeAccountResponse, api::get_subscription::GetSubscriptionResponse,
    api::get_token_account_balance::GetTokenAccountBalanceResponse,
    api::get_transaction::GetTransactionResponse,
    api::get_transaction_count::GetTransactionCountResponse,
    api::get_transactions::GetTransactionsResponse,
    api::get_triggered_transactions::GetTriggeredTransactionsResponse,
    api::get_validator_accounts::GetValidatorAccountsResponse,
    api::is_blockhash_valid::IsBlockhashValidResponse>;

// Calls `visit.template operator()<R>()` for the record that `selector` picks.
template <class Visit>
void visit_record(std::uint8_t selector, Visit&& visit) {
  // With the 22 types listed, count is 22, so the selector range needs no upkeep when the tuple
  // grows.
  constexpr std::size_t count = std::tuple_size_v<NodeRecords>;
  // An immediately invoked template lambda unpacks the indices 0 to count-1 as the pack I, so that
  // a fold can test each index against the picked one.
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    const std::size_t picked = selector % count;
    ((picked == I ? visit.template operator()<std::tuple_element_t<I, NodeRecords>>() : void()), ...);
  }(std::make_index_sequence<count>{});
}

}  // namespace tavro::fuzz
