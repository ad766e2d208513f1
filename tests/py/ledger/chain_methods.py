"""JSON-RPC methods about blocks, epochs, the cluster, subscriptions and Qiv requests."""

import time

from .replies import (INVALID_PARAMS, NOT_FOUND, RpcError, check_min_context_slot, context,
                      key_param, meta_json, record_param, transaction_json, uint_param)
from .state import SLOTS_PER_EPOCH


def get_block_height(ledger, params):
    check_min_context_slot(ledger, record_param(params))
    return ledger.slot


def get_blocks(ledger, params):
    record = record_param(params, "startSlot")
    start = uint_param(record["startSlot"], "startSlot")
    end = record.get("endSlot")
    end = ledger.slot if end is None else min(uint_param(end, "endSlot"), ledger.slot)
    return list(range(start, end + 1))


def get_block(ledger, params):
    record = record_param(params, "blockHeight")
    height = uint_param(record["blockHeight"], "blockHeight")
    details = (record.get("config") or {}).get("transactionDetails", "full")
    block = ledger.block_at(height)
    if block is None:
        raise RpcError(NOT_FOUND, f"Block not available for height {height}")
    reply = {"blockhash": block.blockhash, "previousBlockhash": block.previous_blockhash,
             "parentSlot": max(block.slot - 1, 0), "blockHeight": block.slot,
             "blockTime": block.block_time}
    records = [ledger.records[s] for s in block.signatures]
    if details == "full":
        reply["transactions"] = [{"transaction": transaction_json(r),
                                  "meta": meta_json(r, r.err)} for r in records]
    elif details == "signatures":
        reply["signatures"] = [r.signature for r in records]
    return reply


def is_blockhash_valid(ledger, params):
    blockhash = record_param(params, "blockhash")["blockhash"]
    return {"context": context(ledger), "value": ledger.is_recent_blockhash(blockhash)}


def get_epoch_info(ledger, params):
    check_min_context_slot(ledger, record_param(params).get("config"))
    return {"absoluteSlot": ledger.slot, "blockHeight": ledger.slot, "epoch": ledger.epoch,
            "slotIndex": ledger.slot % SLOTS_PER_EPOCH, "slotsInEpoch": SLOTS_PER_EPOCH,
            "transactionCount": len(ledger.order)}


def get_recent_validator_config_hash(ledger, params):
    record_param(params)
    return {"configHashPrefix": ledger.settings["config_hash_prefix"]}


# -- cluster -----------------------------------------------------------------------------------

def get_health(ledger, params):
    record_param(params)
    return "ok"


def get_validator_health(ledger, params):
    record_param(params)
    return {"status": "healthy"}


def get_cluster_nodes(ledger, params):
    return {"nodes": [{
        "stake": v["stake"], "address": v["networkServiceAddress"], "hostname": v["hostname"],
        "authorityPubkey": v["authorityKey"], "protocolPubkey": v["protocolKey"],
        "networkPubkey": v["networkKey"], "lastCommittedRound": ledger.slot,
    } for v in ledger.validators]}


def get_validator_accounts(ledger, params):
    record_param(params)
    now = int(time.time())
    return {"context": context(ledger), "value": [{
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
    record_param(params)
    return [[v["networkKey"], 1000 * (ledger.slot + 1)] for v in ledger.validators[:1]]


def get_connected_validators(ledger, params):
    record_param(params)
    return list(range(len(ledger.validators)))


def submit_epoch_change(ledger, params):
    record = record_param(params, "newEpoch", "validators")
    new_epoch = uint_param(record["newEpoch"], "newEpoch")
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
    record = record_param(params)
    found = ledger.subscriptions.get((record.get("subscriber"), record.get("nonce")))
    if found is None:
        raise RpcError(NOT_FOUND, "Subscription not found")
    return {"context": context(ledger), "subscription": found}


def get_triggered_transactions(ledger, params):
    if not isinstance(params, list) or not 1 <= len(params) <= 2 \
            or not all(isinstance(p, str) for p in params):
        raise RpcError(INVALID_PARAMS, "Invalid params: expected [subscription, limit?]")
    key_param(params[0], "subscription")
    limit = int(params[1]) if len(params) == 2 and params[1].isdigit() else None
    found = ledger.triggered.get(params[0], [])
    return {"transactions": found[:limit] if limit is not None else list(found)}


def get_qiv_requests(ledger, params):
    key_param(record_param(params, "creator")["creator"], "creator")
    return {"qiv_requests": []}


def get_qiv_missed_duties(ledger, params):
    key_param(record_param(params, "creator")["creator"], "creator")
    return {"missedDutiesAtProposalRounds": []}

