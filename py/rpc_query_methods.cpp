// The methods of PyHttpRpcClient that read accounts, blocks and the
// cluster's state. Each is one blocking call around one client operation;
// optional arguments of the operations that Python cannot choose are passed
// absent.

#include <utility>

#include "py/rpc_call.hpp"
#include "py/rpc_client_methods.hpp"
#include "py/toolkit/debug_text.hpp"
#include "py/toolkit/toolkit.hpp"

namespace tavro::py::rpc_methods {

namespace {

using cdk::rpc::HttpRpcClient;
using cdk::types::AccountInfo;

// The one account result built key by key: the owner as Base58 text and
// "rent_epoch" in snake case, unlike the AccountInfo record's JSON form that
// the list results carry.
Ref account_dict(const AccountInfo& account) {
  Ref dict = check(Ref::steal(PyDict_New()));
  auto set = [&](const char* key, Ref value) { check_status(PyDict_SetItemString(dict.get(), key, value.get())); };
  set("nubrel", to_python(account.nubrel));
  set("owner", to_python(account.owner.to_string()));
  set("executable", to_python(account.executable));
  set("rent_epoch", to_python(account.rent_epoch));
  set("data", to_python(account.data));
  set("space", to_python(account.space));
  return dict;
}

}  // namespace

std::uint64_t get_balance(Self self, const PyPublicKey& pubkey) {
  return run_operation(self.inner,
                       [key = pubkey.pubkey](const HttpRpcClient& rpc) { return rpc.get_balance(key); });
}

Ref get_account_info(Self self, const PyPublicKey& pubkey) {
  return account_dict(run_operation(
      self.inner, [key = pubkey.pubkey](const HttpRpcClient& rpc) { return rpc.get_account_info(key); }));
}

std::uint64_t get_block_height(Self self) {
  return run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_block_height(); });
}

std::uint64_t get_transaction_count(Self self) {
  return run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_transaction_count(); });
}

std::uint64_t get_minimum_balance_for_rent_exemption(Self self, std::uint64_t size) {
  return run_operation(
      self.inner, [size](const HttpRpcClient& rpc) { return rpc.get_minimum_balance_for_rent_exemption(size); });
}

Ref get_epoch_info(Self self) {
  auto info = run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_epoch_info(); });
  return record_to_py(info, Expect::Dict);
}

bool is_blockhash_valid(Self self, const PyHash& blockhash) {
  return run_operation<ErrorForm::Plain>(self.inner, [hash = blockhash.hash](const HttpRpcClient& rpc) {
           return rpc.is_blockhash_valid(hash);
         }).value;
}

// The node's text in its quoted debug form: a node that reports ok gives
// the four characters "ok" with their quotes.
std::string get_health(Self self) {
  return debug_quoted(
      run_operation<ErrorForm::Plain>(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_health(); }));
}

std::uint64_t get_block_height_with_config(Self self, std::optional<std::uint64_t> min_context_slot) {
  return run_operation(self.inner, [min_context_slot](const HttpRpcClient& rpc) {
    return rpc.get_block_height_with_config(min_context_slot);
  });
}

Ref get_fee_for_message(Self self, std::string message) {
  auto fee = run_operation(self.inner, [message = std::move(message)](const HttpRpcClient& rpc) {
    return rpc.get_fee_for_message(message);
  });
  return record_to_py(fee, Expect::Dict);
}

Ref get_multiple_accounts(Self self, std::vector<PyPublicKey> pubkeys) {
  std::vector<sdk::Pubkey> keys;
  keys.reserve(pubkeys.size());
  for (const PyPublicKey& key : pubkeys) {
    keys.push_back(key.pubkey);
  }
  auto accounts = run_operation(self.inner, [keys = std::move(keys)](const HttpRpcClient& rpc) mutable {
    return rpc.get_multiple_accounts(std::move(keys));
  });
  return record_to_py(accounts, Expect::List);
}

// A list of two: the accounts, and the paging dict or None.
Ref get_accounts_by_owner(Self self, const PyPublicKey& owner) {
  auto owned = run_operation(self.inner, [key = owner.pubkey](const HttpRpcClient& rpc) {
    return rpc.get_accounts_by_owner(key, std::nullopt, std::nullopt);
  });
  return record_to_py(owned, Expect::List);
}

Ref get_all_accounts(Self self) {
  auto entries =
      run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_all_accounts(std::nullopt); });
  return record_to_py(entries, Expect::List);
}

// Always asks for the block's full transaction details.
Ref get_block(Self self, std::uint64_t block_height) {
  auto block = run_operation(
      self.inner, [block_height](const HttpRpcClient& rpc) { return rpc.get_block(block_height, std::nullopt); });
  return record_to_py(block, Expect::Dict);
}

std::vector<std::uint64_t> get_blocks(Self self, std::uint64_t start_height, std::optional<std::uint64_t> end_height) {
  return run_operation(self.inner, [start_height, end_height](const HttpRpcClient& rpc) {
    return rpc.get_blocks(start_height, end_height);
  });
}

Ref get_cluster_nodes(Self self) {
  auto nodes = run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_cluster_nodes(); });
  return record_to_py(nodes, Expect::List);
}

std::uint64_t get_config_hash_prefix(Self self) {
  return run_operation<ErrorForm::Plain>(self.inner,
                                         [](const HttpRpcClient& rpc) { return rpc.get_config_hash_prefix(); });
}

Ref get_connected_full_nodes(Self self) {
  auto nodes = run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_connected_full_nodes(); });
  return record_to_py(nodes, Expect::List);
}

std::vector<std::uint32_t> get_connected_validators(Self self) {
  return run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_connected_validators(); });
}

// An address that holds no stake account is written as null, which the dict
// guard refuses: the method raises rather than returning None.
Ref get_stake_account(Self self, const PyPublicKey& pubkey) {
  auto stake = run_operation(
      self.inner, [key = pubkey.pubkey](const HttpRpcClient& rpc) { return rpc.get_stake_account(key); });
  return record_to_py(stake, Expect::Dict);
}

Ref get_token_account_balance(Self self, const PyPublicKey& pubkey) {
  auto balance = run_operation(
      self.inner, [key = pubkey.pubkey](const HttpRpcClient& rpc) { return rpc.get_token_account_balance(key); });
  return record_to_py(balance, Expect::Dict);
}

Ref get_validator_accounts(Self self) {
  auto validators =
      run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_validator_accounts(false); });
  return record_to_py(validators, Expect::List);
}

Ref get_validator_health(Self self) {
  auto health = run_operation(self.inner, [](const HttpRpcClient& rpc) { return rpc.get_validator_health(); });
  return record_to_py(health, Expect::Dict);
}

}  // namespace tavro::py::rpc_methods
