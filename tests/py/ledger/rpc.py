"""The node's JSON-RPC methods over a Ledger: one function per method, params in, result out.

Each method takes the ledger and the request's "params" and returns the value of
the reply's "result", or raises RpcError for the reply's "error". Records carry
the keys the client's readers look for; keys are camelCase except where the
node's API spells them otherwise ("block_height", "qiv_requests", ...).
"""

import base64
import binascii
import json
import time

from .state import SLOTS_PER_EPOCH, rent_exempt_minimum
from .wire import WireError, b58decode, b58encode, decode_key, decode_message

API_VERSION = "1.0.0"
INVALID_PARAMS = -32602
NOT_FOUND = -32004


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def _record(params, *required):
    """The request record: the one element of "params", an object holding `required`."""
    if not isinstance(params, list) or len(params) != 1 or not isinstance(params[0], dict):
        raise RpcError(INVALID_PARAMS, "Invalid params: expected [request]")
    record = params[0]
    for key in required:
        if key not in record:
            raise RpcError(INVALID_PARAMS, f"Invalid params: missing field `{key}`")
    return record


def _key(text, what="pubkey"):
    try:
        return decode_key(text, 32)
    except ValueError:
        raise RpcError(INVALID_PARAMS, f"Invalid param: invalid {what}: {text}") from None


def _uint(value, name):
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < 2**64:
        raise RpcError(INVALID_PARAMS, f"Invalid params: `{name}` must be an unsigned integer")
    return value


def _context(ledger):
    return {"slot": ledger.slot, "api_version": API_VERSION}


def _account_json(account):
    return {
        "nubrel": account.balance,
        "owner": b58encode(account.owner),
        "data": [base64.b64encode(account.data).decode(), "base64"],
        "executable": account.executable,
        "rentEpoch": 0,
        "space": len(account.data),
    }


def _instruction_json(ix):
    return {"accounts": list(ix.accounts), "data": b58encode(ix.data),
            "programIdIndex": ix.program_id_index}


def _transaction_json(record):
    tx = record.transaction
    message = tx.message
    return {
        "signatures": [b58encode(s) for s in tx.signatures],
        "message": {
            "accountKeys": [b58encode(k) for k in message.account_keys],
            "header": {
                "numRequiredSignatures": message.num_required_signatures,
                "numReadonlySignedAccounts": message.num_readonly_signed,
                "numReadonlyUnsignedAccounts": message.num_readonly_unsigned,
            },
            "instructions": [_instruction_json(ix) for ix in message.instructions],
        },
        "validFrom": message.valid_from,
    }


def _meta_json(record, err):
    return {"err": err, "fee": record.fee, "logMessages": list(record.logs),
            "innerInstructions": [], "computeUnitsConsumed": 150 * len(record.logs)}


def _err_text(err):
    return None if err is None else json.dumps(err, separators=(",", ":"))


# -- accounts ----------------------------------------------------------------------------------

def get_balance(ledger, params):
    account = ledger.accounts.get(_key(_record(params, "address")["address"]))
    return {"context": _context(ledger), "value": account.balance if account else 0}


def get_account_info(ledger, params):
    account = ledger.accounts.get(_key(_record(params, "address")["address"]))
    return {"context": _context(ledger), "value": _account_json(account) if account else None}


def get_multiple_accounts(ledger, params):
    addresses = _record(params, "addresses")["addresses"]
    if not isinstance(addresses, list):
        raise RpcError(INVALID_PARAMS, "Invalid params: `addresses` must be a list")
    accounts = [ledger.accounts.get(_key(a)) for a in addresses]
    return {"context": _context(ledger),
            "value": [_account_json(a) if a else None for a in accounts]}


def _sorted_accounts(ledger):
    return sorted(ledger.accounts.items(), key=lambda item: b58encode(item[0]))


def get_all_accounts(ledger, params):
    _record(params)
    return {"context": _context(ledger),
            "value": [{"pubkey": b58encode(k), "account": _account_json(a)}
                      for k, a in _sorted_accounts(ledger)]}


def get_accounts_by_owner(ledger, params):
    record = _record(params, "owner")
    owner = _key(record["owner"], "owner")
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
        "context": _context(ledger),
        "value": [{"pubkey": k, "account": _account_json(a)} for k, a in entries],
        "pagination": {"has_more": has_more,
                       "next_cursor": entries[-1][0] if has_more and entries else None},
    }


def get_minimum_balance_for_rent_exemption(ledger, params):
    return rent_exempt_minimum(_uint(_record(params, "data_length")["data_length"],
                                     "data_length"))


def get_stake_account(ledger, params):
    _key(_record(params, "pubkey")["pubkey"])
    return {"context": _context(ledger), "value": None}


def get_token_account_balance(ledger, params):
    address = _record(params, "address")["address"]
    _key(address)
    balance = ledger.token_accounts.get(address)
    if balance is None:
        raise RpcError(INVALID_PARAMS, "Invalid param: not a Token account")
    return {"context": _context(ledger), "value": balance}


# -- transactions ------------------------------------------------------------------------------

def send_transaction(ledger, params):
    record = _record(params, "transaction")
    config = record.get("config") or {}
    encoding = config.get("encoding", "base64")
    text = record["transaction"]
    if not isinstance(text, str):
        raise RpcError(INVALID_PARAMS, "Invalid params: `transaction` must be a text")
    try:
        raw = b58decode(text) if encoding == "base58" else base64.b64decode(text, validate=True)
    except (ValueError, binascii.Error) as error:
        raise RpcError(INVALID_PARAMS, f"invalid transaction: {encoding} decode error: {error}")
    try:
        return ledger.submit(raw)
    except WireError as error:
        raise RpcError(INVALID_PARAMS, f"invalid transaction: {error}") from None


def request_airdrop(ledger, params):
    record = _record(params, "pubkey", "nubrels")
    return ledger.airdrop(_key(record["pubkey"]), _uint(record["nubrels"], "nubrels"))


def _signature_param(text):
    try:
        decode_key(text, 64)
    except ValueError:
        raise RpcError(INVALID_PARAMS, f"Invalid param: invalid signature: {text}") from None
    return text


def get_transaction(ledger, params):
    signature = _signature_param(_record(params, "signature")["signature"])
    if signature not in ledger.records:
        raise RpcError(NOT_FOUND, f"Transaction not found: {signature}")
    record = ledger.poll(signature)
    final = record is not None
    record = ledger.records[signature]
    return {
        "context": _context(ledger),
        # Block height 0 stands for "known but not yet in a block".
        "block_height": record.slot if final else 0,
        "block_time": record.block_time if final else None,
        "transaction": _transaction_json(record),
        "meta": _meta_json(record, record.err if final else None),
    }


def get_signature_statuses(ledger, params):
    signatures = _record(params, "signatures")["signatures"]
    if not isinstance(signatures, list):
        raise RpcError(INVALID_PARAMS, "Invalid params: `signatures` must be a list")
    value = []
    for signature in signatures:
        record = ledger.poll(signature) if isinstance(signature, str) else None
        if record is None:
            # Not yet executed, or not known at all: never a null entry.
            value.append({"slot": ledger.slot, "err": None, "executed": False})
        else:
            value.append({"slot": record.slot, "err": record.err,
                          "executed": record.err is None})
    return {"context": _context(ledger), "value": value}


def _paged(records, before, until, limit):
    out = []
    started = before is None
    for record in records:
        if not started:
            started = record.signature == before
            continue
        if record.signature == until:
            break
        out.append(record)
        if len(out) >= limit:
            break
    return out


def get_transactions(ledger, params):
    config = _record(params).get("config") or {}
    records = _paged(ledger.records_newest_first(), config.get("before"), None,
                     config.get("limit") or 1000)
    return {"context": _context(ledger), "value": [
        {"signature": r.signature, "slot": r.slot, "blockHeight": r.slot,
         "blockTime": r.block_time, "err": r.err, "memo": None, "version": "legacy"}
        for r in records]}


def get_signatures_for_address(ledger, params):
    record = _record(params, "address")
    address = _key(record["address"], "address")
    config = record.get("config") or {}
    records = _paged(ledger.records_newest_first(address), config.get("before"),
                     config.get("until"), config.get("limit") or 1000)
    return [{"signature": r.signature, "blockHeight": r.slot, "blockTime": r.block_time,
             "err": _err_text(r.err)} for r in records]


def get_fee_for_message(ledger, params):
    text = _record(params, "message")["message"]
    try:
        message = decode_message(b58decode(text))
    except (ValueError, WireError):
        return {"context": _context(ledger), "value": None}
    return {"context": _context(ledger), "value": ledger.fee_for(message)}


def get_transaction_count(ledger, params):
    _record(params)
    return {"context": _context(ledger), "value": len(ledger.order)}


def get_workflow_lineage(ledger, params):
    signature = _record(params, "signature")["signature"]
    record = ledger.records.get(signature)
    if record is None:
        raise RpcError(NOT_FOUND, f"Transaction not found: {signature}")
    message = record.transaction.message
    node = {
        "id": signature,
        "depth": 0,
        "data": {
            "blockHeight": record.slot,
            "timestamp": record.block_time,
            "success": record.err is None,
            "instructionCount": len(message.instructions),
            "instructionProgramIds": [b58encode(message.account_keys[ix.program_id_index])
                                      for ix in message.instructions],
        },
        "subscriptions": [],
        "triggeredBy": None,
        "workflowChildren": [],
        "hasMoreChildren": False,
    }
    return {"lineage": {"workflowNodes": [node]}, "leaves": [signature], "truncated": False,
            "truncationReason": "none", "continuationHints": []}


# -- blocks and slots --------------------------------------------------------------------------

def get_block_height(ledger, params):
    _record(params)
    return ledger.slot


def get_blocks(ledger, params):
    record = _record(params, "startSlot")
    start = _uint(record["startSlot"], "startSlot")
    end = record.get("endSlot")
    end = ledger.slot if end is None else min(_uint(end, "endSlot"), ledger.slot)
    return list(range(start, end + 1))


def get_block(ledger, params):
    record = _record(params, "blockHeight")
    height = _uint(record["blockHeight"], "blockHeight")
    details = (record.get("config") or {}).get("transactionDetails", "full")
    block = ledger.block_at(height)
    if block is None:
        raise RpcError(NOT_FOUND, f"Block not available for height {height}")
    reply = {"blockhash": block.blockhash, "previousBlockhash": block.previous_blockhash,
             "parentSlot": max(block.slot - 1, 0), "blockHeight": block.slot,
             "blockTime": block.block_time}
    records = [ledger.records[s] for s in block.signatures]
    if details == "full":
        reply["transactions"] = [{"transaction": _transaction_json(r),
                                  "meta": _meta_json(r, r.err)} for r in records]
    elif details == "signatures":
        reply["signatures"] = [r.signature for r in records]
    return reply


def is_blockhash_valid(ledger, params):
    blockhash = _record(params, "blockhash")["blockhash"]
    return {"context": _context(ledger), "value": ledger.is_recent_blockhash(blockhash)}


def get_epoch_info(ledger, params):
    _record(params)
    return {"absoluteSlot": ledger.slot, "blockHeight": ledger.slot, "epoch": ledger.epoch,
            "slotIndex": ledger.slot % SLOTS_PER_EPOCH, "slotsInEpoch": SLOTS_PER_EPOCH,
            "transactionCount": len(ledger.order)}


def get_recent_validator_config_hash(ledger, params):
    _record(params)
    return {"configHashPrefix": ledger.settings["config_hash_prefix"]}


# -- cluster -----------------------------------------------------------------------------------

def get_health(ledger, params):
    _record(params)
    return "ok"


def get_validator_health(ledger, params):
    _record(params)
    return {"status": "healthy"}


def get_cluster_nodes(ledger, params):
    return {"nodes": [{
        "stake": v["stake"], "address": v["networkServiceAddress"], "hostname": v["hostname"],
        "authorityPubkey": v["authorityKey"], "protocolPubkey": v["protocolKey"],
        "networkPubkey": v["networkKey"], "lastCommittedRound": ledger.slot,
    } for v in ledger.validators]}


def get_validator_accounts(ledger, params):
    _record(params)
    now = int(time.time())
    return {"context": _context(ledger), "value": [{
        "commission": 0, "pubkey": v["signingKey"], "signing_key": v["signingKey"],
        "withdrawal_key": v["authorityKey"], "stake": v["stake"],
        "address": v["networkServiceAddress"], "subdag_sync_address": v["subdagSyncAddress"],
        "hostname": v["hostname"], "authority_key": v["authorityKey"],
        "protocol_key": v["protocolKey"], "network_key": v["networkKey"],
        "registration_time": now, "last_update": now, "unbonding_periods": {},
        "lockup_period": 0, "commission_rate": 0, "new_commission_rate": None,
        "earliest_shutdown": None,
    } for v in ledger.validators], "epoch": ledger.epoch, "timestamp": now}


def get_connected_full_nodes(ledger, params):
    _record(params)
    return [[v["networkKey"], 1000 * (ledger.slot + 1)] for v in ledger.validators[:1]]


def get_connected_validators(ledger, params):
    _record(params)
    return list(range(len(ledger.validators)))


def submit_epoch_change(ledger, params):
    record = _record(params, "newEpoch", "validators")
    new_epoch = _uint(record["newEpoch"], "newEpoch")
    validators = record["validators"]
    keys = ("stake", "consensusAddress", "subdagSyncAddress", "networkServiceAddress",
            "hostname", "authorityKey", "protocolKey", "networkKey", "signingKey")
    if not isinstance(validators, list) or not all(
            isinstance(v, dict) and all(k in v for k in keys) for v in validators):
        raise RpcError(INVALID_PARAMS, "Invalid params: malformed validator list")
    if new_epoch <= ledger.epoch:
        return {"success": False}
    ledger.epoch = new_epoch
    ledger.validators = [dict(v) for v in validators]
    return {"success": True}


def get_secret_sharing_pubkey(ledger, params):
    return {"pubkey": ledger.threshold_pubkey.hex(), "epoch": ledger.epoch}


# -- subscriptions and Qiv ---------------------------------------------------------------------

def get_subscription(ledger, params):
    record = _record(params)
    found = ledger.subscriptions.get((record.get("subscriber"), record.get("nonce")))
    if found is None:
        raise RpcError(NOT_FOUND, "Subscription not found")
    return {"context": _context(ledger), "subscription": found}


def get_triggered_transactions(ledger, params):
    if not isinstance(params, list) or not 1 <= len(params) <= 2 \
            or not all(isinstance(p, str) for p in params):
        raise RpcError(INVALID_PARAMS, "Invalid params: expected [subscription, limit?]")
    _key(params[0], "subscription")
    limit = int(params[1]) if len(params) == 2 and params[1].isdigit() else None
    found = ledger.triggered.get(params[0], [])
    return {"transactions": found[:limit] if limit is not None else list(found)}


def get_qiv_requests(ledger, params):
    _key(_record(params, "creator")["creator"], "creator")
    return {"qiv_requests": []}


def get_qiv_missed_duties(ledger, params):
    _key(_record(params, "creator")["creator"], "creator")
    return {"missedDutiesAtProposalRounds": []}


METHODS = {
    "getBlocks": get_blocks,
    "getHealth": get_health,
    "getBalance": get_balance,
    "getEpochInfo": get_epoch_info,
    "getTransaction": get_transaction,
    "requestAirdrop": request_airdrop,
    "getAccountInfo": get_account_info,
    "getAllAccounts": get_all_accounts,
    "getBlockHeight": get_block_height,
    "getQivRequests": get_qiv_requests,
    "getSubscription": get_subscription,
    "getTransactions": get_transactions,
    "sendTransaction": send_transaction,
    "getClusterNodes": get_cluster_nodes,
    "getStakeAccount": get_stake_account,
    "isBlockhashValid": is_blockhash_valid,
    "getFeeForMessage": get_fee_for_message,
    "getValidatorHealth": get_validator_health,
    "getWorkflowLineage": get_workflow_lineage,
    "getAccountsByOwner": get_accounts_by_owner,
    "getMultipleAccounts": get_multiple_accounts,
    "getQivMissedDuties": get_qiv_missed_duties,
    "getTransactionCount": get_transaction_count,
    "getRecentValidatorConfigHash": get_recent_validator_config_hash,
    "getSignatureStatuses": get_signature_statuses,
    "getValidatorAccounts": get_validator_accounts,
    "submitEpochChange": submit_epoch_change,
    "getConnectedFullNodes": get_connected_full_nodes,
    "getConnectedValidators": get_connected_validators,
    "getSecretSharingPubkey": get_secret_sharing_pubkey,
    "getTokenAccountBalance": get_token_account_balance,
    "getSignaturesForAddress": get_signatures_for_address,
    "getTriggeredTransactions": get_triggered_transactions,
    "getMinimumBalanceForRentExemption": get_minimum_balance_for_rent_exemption,
    "getBlock": get_block,
}

assert len(METHODS) == 35
