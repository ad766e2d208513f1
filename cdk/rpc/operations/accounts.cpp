// Reading accounts: balances, one account, several, an owner's, all of them,
// stake and token accounts, and the balance that exempts from rent.

#include <fmt/format.h>

#include "api-types/messages/get_account_info.hpp"
#include "api-types/messages/get_accounts_by_owner.hpp"
#include "api-types/messages/get_all_accounts.hpp"
#include "api-types/messages/get_balance.hpp"
#include "api-types/messages/get_minimum_balance_for_rent_exemption.hpp"
#include "api-types/messages/get_multiple_accounts.hpp"
#include "api-types/messages/get_stake_account.hpp"
#include "api-types/messages/get_token_account_balance.hpp"
#include "cdk/rpc/client.hpp"
#include "cdk/rpc/operation_support.hpp"

namespace tavro::cdk::rpc {

namespace {

// The node's account record with its owner parsed.
Result<types::AccountInfo> convert_api_account(api::AccountInfoResponseValue account) {
  // The owner arrives as text and must parse as a public key; on failure the whole record is
  // rejected with an rpc error that has no status and code 0, and whose message carries the parse
  // error's text.
  const auto owner = sdk::Pubkey::from_str(account.owner);
  if (!owner) {
    return fail(detail::operation_error(fmt::format("Invalid owner public key: {}", sdk::to_string(owner.error()))));
  }
  // Every other member is taken over as the node gave it, with only the data buffer moved rather
  // than copied.
  return types::AccountInfo{
      .nubrel = account.nubrel,
      .owner = *owner,
      .data = std::move(account.data),
      .executable = account.executable,
      .rent_epoch = account.rent_epoch,
      .space = account.space,
  };
}

// Asks getBalance for one address. A failed call passes through unchanged, and a success yields
// just the reply's value.
Operation<std::uint64_t> balance(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  const api::get_balance::GetBalanceRequest request{.version = 0, .address = pubkey.to_string()};
  auto reply = co_await client->call<api::get_balance::GetBalanceResponse>("getBalance", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) { return response.value; });
}

// Unlike stake_account, an account the node reports as absent is an error here, not an empty
// result.
Operation<types::AccountInfo> account_info(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  // The config is always sent, with both of its members null.
  const api::get_account_info::GetAccountInfoRequest request{
      .version = 0,
      .address = pubkey.to_string(),
      .config = api::get_account_info::GetAccountInfoConfig{.data_slice = std::nullopt,
                                                            .min_context_slot = std::nullopt},
  };
  auto reply = co_await client->call<api::get_account_info::AccountInfoResponse>("getAccountInfo",
                                                                                 request.to_params());
  // A transport or node failure is passed on before the reply's value is looked at.
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  // A null value means the node found no such account. The message names the address as it was
  // sent, which is the key's text form.
  if (!reply->value) {
    co_return fail(detail::operation_error(fmt::format("Account does not exist: {}", request.address)));
  }
  // Even a present account can still fail here if its owner text does not parse.
  co_return convert_api_account(std::move(*reply->value));
}

// The parameters are coroutine arguments taken by value, so the key list and the client handle
// live in the coroutine frame until it finishes.
Operation<std::vector<std::optional<types::AccountInfo>>> multiple_accounts(SharedHttpRpcClient client,
                                                                            std::vector<sdk::Pubkey> pubkeys) {
  api::get_multiple_accounts::GetMultipleAccountsRequest request{.version = 0, .addresses = {}};
  request.addresses.reserve(pubkeys.size());
  for (const sdk::Pubkey& pubkey : pubkeys) {
    request.addresses.push_back(pubkey.to_string());
  }
  auto reply = co_await client->call<api::get_multiple_accounts::MultipleAccountsResponse>("getMultipleAccounts",
                                                                                           request.to_params());
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  // As many entries as the node gave, in its order: not matched to the keys.
  std::vector<std::optional<types::AccountInfo>> accounts;
  // One result entry is made per reply entry, so a reply shorter or longer than the key list gives
  // a result of that same length.
  accounts.reserve(reply->value.size());
  for (auto& entry : reply->value) {
    // A null entry is a missing account and stays an empty slot rather than an error.
    if (!entry) {
      accounts.emplace_back(std::nullopt);
      continue;
    }
    auto account = convert_api_account(std::move(*entry));
    // The first entry whose owner fails to parse ends the whole call, and the entries already
    // converted are dropped.
    if (!account) {
      co_return fail(std::move(account.error()));
    }
    accounts.emplace_back(std::move(*account));
  }
  co_return accounts;
}

// Having no filter, or a filter holding anything but TokenAccounts, asks the node for
// ProgramAccounts. Only the token case carries a mint.
api::get_accounts_by_owner::AccountFilter node_filter(std::optional<OwnerAccountFilter> filter) {
  if (filter) {
    // The mint is moved out of the caller's filter, which this function owns by value.
    if (auto* token = std::get_if<TokenAccounts>(&*filter)) {
      return api::get_accounts_by_owner::TokenAccounts{.mint = std::move(token->mint)};
    }
  }
  return api::get_accounts_by_owner::ProgramAccounts{};
}

Operation<OwnerAccounts> owner_accounts(SharedHttpRpcClient client, sdk::Pubkey owner,
                                        std::optional<OwnerAccountFilter> filter,
                                        std::optional<OwnerAccountsConfig> config) {
  // The config is always sent: {} when the caller gives none.
  api::get_accounts_by_owner::GetAccountsByOwnerConfig paging{.limit = std::nullopt, .after = std::nullopt};
  // The limit and cursor are copied as given. Either may itself be empty inside a present config.
  if (config) {
    paging.limit = config->limit;
    paging.after = std::move(config->after);
  }
  const api::get_accounts_by_owner::GetAccountsByOwnerRequest request{
      .version = 0, .owner = owner.to_string(), .filter = node_filter(std::move(filter)), .config = std::move(paging)};
  auto reply = co_await client->call<api::get_accounts_by_owner::GetAccountsByOwnerResponse>("getAccountsByOwner",
                                                                                             request.to_params());
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  // Each entry's key and owner must both parse. A bad key is reported as an invalid account
  // pubkey, and a bad owner gives the owner error from convert_api_account. The first failure of
  // either kind aborts the call.
  std::vector<types::OwnerAccount> accounts;
  accounts.reserve(reply->value.size());
  for (auto& entry : reply->value) {
    // The key is checked before its account.
    const auto pubkey = sdk::Pubkey::from_str(entry.pubkey);
    if (!pubkey) {
      co_return fail(detail::operation_error(fmt::format("Invalid account pubkey: {}", sdk::to_string(pubkey.error()))));
    }
    auto account = convert_api_account(std::move(entry.account));
    if (!account) {
      co_return fail(std::move(account.error()));
    }
    accounts.push_back(types::OwnerAccount{.pubkey = *pubkey, .account = std::move(*account)});
  }
  // Paging details are present in the result only when the node sent them. has_more and
  // next_cursor are passed on unchanged for the caller's next page.
  std::optional<types::PaginationInfo> pagination;
  if (reply->pagination) {
    pagination = types::PaginationInfo{.has_more = reply->pagination->has_more,
                                       .next_cursor = std::move(reply->pagination->next_cursor)};
  }
  co_return OwnerAccounts{std::move(accounts), std::move(pagination)};
}

// The caller's config, or none, goes to the node as it is, with no defaults filled in.
Operation<std::vector<types::AllAccountsEntry>> all_accounts(
    SharedHttpRpcClient client, std::optional<api::get_all_accounts::GetAllAccountsConfig> config) {
  const api::get_all_accounts::GetAllAccountsRequest request{.version = 0, .config = std::move(config)};
  auto reply = co_await client->call<api::get_all_accounts::GetAllAccountsResponse>("getAllAccounts",
                                                                                    request.to_params());
  if (!reply) {
    co_return fail(std::move(reply.error()));
  }
  std::vector<types::AllAccountsEntry> entries;
  entries.reserve(reply->value.size());
  for (auto& entry : reply->value) {
    // The entry's own key stays text; only the owner is parsed.
    auto account = convert_api_account(std::move(entry.account));
    if (!account) {
      co_return fail(std::move(account.error()));
    }
    // Unlike owner_accounts, an entry with unparseable key text is still accepted here.
    entries.push_back(types::AllAccountsEntry{.pubkey = std::move(entry.pubkey), .account = std::move(*account)});
  }
  co_return entries;
}

// Maps the node's stake states one to one onto the client's own enum.
types::StakeState stake_state(api::get_stake_account::StakeState state) {
  using From = api::get_stake_account::StakeState;
  using To = types::StakeState;
  switch (state) {
    case From::Inactive: return To::Inactive;
    case From::Activating: return To::Activating;
    case From::Active: return To::Active;
    case From::Deactivating: return To::Deactivating;
    case From::Unbonding: return To::Unbonding;
  }
  // This line is reached only for a value outside the five named cases, and such a value reads as
  // Inactive.
  return To::Inactive;
}

// use_frozen is always sent as false. A null value gives an empty result, so a missing stake
// account is not an error.
Operation<std::optional<types::StakeAccountInfo>> stake_account(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  const api::get_stake_account::GetStakeAccountRequest request{
      .version = 0, .pubkey = pubkey.to_string(), .use_frozen = false};
  auto reply = co_await client->call<api::get_stake_account::GetStakeAccountResponse>("getStakeAccount",
                                                                                      request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) -> std::optional<types::StakeAccountInfo> {
    if (!response.value) {
      return std::nullopt;
    }
    auto& stake = *response.value;
    // The counts and flags are copied. The validator and the three authority fields are moved out
    // of the reply, which the lambda owns.
    return types::StakeAccountInfo{
        .state = stake_state(stake.state),
        .nubrels = stake.nubrels,
        .delegated_balance = stake.delegated_balance,
        .undelegated_balance = stake.undelegated_balance,
        .activation_requested = stake.activation_requested,
        .deactivation_requested = stake.deactivation_requested,
        .validator = std::move(stake.validator),
        .admin_authority = std::move(stake.admin_authority),
        .withdraw_authority = std::move(stake.withdraw_authority),
        .reward_receiver = std::move(stake.reward_receiver),
    };
  });
}

// The amount and its display text are moved from the reply. decimals is copied alongside them so
// that the caller can scale the amount.
Operation<types::TokenBalance> token_balance(SharedHttpRpcClient client, sdk::Pubkey pubkey) {
  const api::get_token_account_balance::GetTokenAccountBalanceRequest request{.version = 0,
                                                                             .address = pubkey.to_string()};
  auto reply = co_await client->call<api::get_token_account_balance::GetTokenAccountBalanceResponse>(
      "getTokenAccountBalance", request.to_params());
  co_return detail::taking(std::move(reply), [](auto&& response) {
    return types::TokenBalance{
        .amount = std::move(response.value.amount),
        .decimals = response.value.decimals,
        .ui_amount_string = std::move(response.value.ui_amount_string),
    };
  });
}

// The node replies with a bare number, so the call's own result, whether success or error, is the
// operation's result with no conversion.
Operation<std::uint64_t> rent_exempt_balance(SharedHttpRpcClient client, std::uint64_t data_length) {
  const api::get_minimum_balance_for_rent_exemption::GetMinimumBalanceForRentExemptionRequest request{
      .version = 0, .data_length = data_length};
  co_return co_await client->call<std::uint64_t>("getMinimumBalanceForRentExemption", request.to_params());
}

}  // namespace

// Each public method starts its coroutine with self(), so the operation holds its own client
// handle by value rather than a reference to this object.
Operation<std::uint64_t> HttpRpcClient::get_balance(sdk::Pubkey pubkey) const { return balance(self(), pubkey); }

Operation<types::AccountInfo> HttpRpcClient::get_account_info(sdk::Pubkey pubkey) const {
  return account_info(self(), pubkey);
}

// The key list is moved into the coroutine, so the caller's vector is not copied.
Operation<std::vector<std::optional<types::AccountInfo>>> HttpRpcClient::get_multiple_accounts(
    std::vector<sdk::Pubkey> pubkeys) const {
  return multiple_accounts(self(), std::move(pubkeys));
}

// The filter and config are moved on. owner_accounts turns them into the node's request, sending
// an empty config when none is given.
Operation<OwnerAccounts> HttpRpcClient::get_accounts_by_owner(sdk::Pubkey owner,
                                                              std::optional<OwnerAccountFilter> filter,
                                                              std::optional<OwnerAccountsConfig> config) const {
  return owner_accounts(self(), owner, std::move(filter), std::move(config));
}

Operation<std::vector<types::AllAccountsEntry>> HttpRpcClient::get_all_accounts(
    std::optional<api::get_all_accounts::GetAllAccountsConfig> config) const {
  return all_accounts(self(), std::move(config));
}

Operation<std::optional<types::StakeAccountInfo>> HttpRpcClient::get_stake_account(sdk::Pubkey pubkey) const {
  return stake_account(self(), pubkey);
}

Operation<types::TokenBalance> HttpRpcClient::get_token_account_balance(sdk::Pubkey pubkey) const {
  return token_balance(self(), pubkey);
}

Operation<std::uint64_t> HttpRpcClient::get_minimum_balance_for_rent_exemption(std::uint64_t data_length) const {
  return rent_exempt_balance(self(), data_length);
}

}  // namespace tavro::cdk::rpc
