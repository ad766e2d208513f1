/*
 * Writes each account record to JSON through the generic record writer and builds the list forms
 * from the shared list writers. Plain lists map each record to an object, and lists of optional
 * accounts put null where an account is absent. The owner-accounts result joins an account list
 * and an optional pagination record into one two-element array.
 */
#include "cdk/types/account.hpp"

#include "cdk/types/json_lists.hpp"

namespace tavro::cdk::types {

json::Value AccountInfo::to_json() const { return json::to_json(*this); }

json::Value AccountInfo::option_list_to_json(std::span<const std::optional<AccountInfo>> accounts) {
  // Qualified with types:: because an unqualified name here would find this member itself, not the
  // namespace template.
  return types::option_list_to_json(accounts);
}

json::Value OwnerAccount::to_json() const { return json::to_json(*this); }

json::Value OwnerAccount::list_to_json_element(std::span<const OwnerAccount> accounts) {
  return types::list_to_json(accounts);
}

json::Value AllAccountsEntry::to_json() const { return json::to_json(*this); }

json::Value AllAccountsEntry::list_to_json(std::span<const AllAccountsEntry> entries) {
  return types::list_to_json(entries);
}

json::Value PaginationInfo::to_json() const { return json::to_json(*this); }

json::Value PaginationInfo::to_json_element(const std::optional<PaginationInfo>& pagination) {
  return json::to_json(pagination);
}

json::Value owner_accounts_to_json(std::span<const OwnerAccount> accounts,
                                   const std::optional<PaginationInfo>& pagination) {
  // With no accounts and no pagination this gives [[], null].
  return json::Value::array(
      {OwnerAccount::list_to_json_element(accounts), PaginationInfo::to_json_element(pagination)});
}

json::Value TokenBalance::to_json() const { return json::to_json(*this); }

// The json:: qualifier keeps this call from resolving to this very function.
json::Value to_json(StakeState state) { return json::to_json(state); }

json::Value StakeAccountInfo::to_json() const { return json::to_json(*this); }

}  // namespace tavro::cdk::types
