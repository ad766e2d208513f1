"""JSON-RPC methods that read accounts."""

from .replies import (INVALID_PARAMS, RpcError, account_json, check_min_context_slot, context,
                      key_param, record_param, uint_param)
from .state import rent_exempt_minimum
from .wire import b58encode


def get_balance(ledger, params):
    account = ledger.accounts.get(key_param(record_param(params, "address")["address"]))
    return {"context": context(ledger), "value": account.balance if account else 0}


def get_account_info(ledger, params):
    record = record_param(params, "address")
    config = record.get("config") or {}
    check_min_context_slot(ledger, config)
    account = ledger.accounts.get(key_param(record["address"]))
    return {"context": context(ledger),
            "value": account_json(account, config.get("dataSlice")) if account else None}


def get_multiple_accounts(ledger, params):
    addresses = record_param(params, "addresses")["addresses"]
    if not isinstance(addresses, list):
        raise RpcError(INVALID_PARAMS, "Invalid params: `addresses` must be a list")
    accounts = [ledger.accounts.get(key_param(a)) for a in addresses]
    return {"context": context(ledger),
            "value": [account_json(a) if a else None for a in accounts]}


def _sorted_accounts(ledger):
    return sorted(ledger.accounts.items(), key=lambda item: b58encode(item[0]))


def get_all_accounts(ledger, params):
    record_param(params)
    return {"context": context(ledger),
            "value": [{"pubkey": b58encode(k), "account": account_json(a)}
                      for k, a in _sorted_accounts(ledger)]}


def get_accounts_by_owner(ledger, params):
    record = record_param(params, "owner")
    owner = key_param(record["owner"], "owner")
    kind = (record.get("filter") or {}).get("type", "programAccounts")
    config = record.get("config") or {}
    limit = config.get("limit")
    after = config.get("after")
    entries = []
    if kind == "programAccounts":
        entries = [(b58encode(k), a) for k, a in _sorted_accounts(ledger) if a.owner == owner]
    if after is not None:
        entries = [e for e in entries if e[0] > after]
    has_more = limit is not None and len(entries) > limit
    if limit is not None:
        entries = entries[:limit]
    return {
        "context": context(ledger),
        "value": [{"pubkey": k, "account": account_json(a)} for k, a in entries],
        "pagination": {"has_more": has_more,
                       "next_cursor": entries[-1][0] if has_more and entries else None},
    }


def get_minimum_balance_for_rent_exemption(ledger, params):
    return rent_exempt_minimum(uint_param(record_param(params, "data_length")["data_length"],
                                     "data_length"))


def get_stake_account(ledger, params):
    key_param(record_param(params, "pubkey")["pubkey"])
    return {"context": context(ledger), "value": None}


def get_token_account_balance(ledger, params):
    address = record_param(params, "address")["address"]
    key_param(address)
    balance = ledger.token_accounts.get(address)
    if balance is None:
        raise RpcError(INVALID_PARAMS, "Invalid param: not a Token account")
    return {"context": context(ledger), "value": balance}

