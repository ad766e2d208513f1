"""JSON-RPC methods that take transactions or report on them."""

import base64
import binascii

from .replies import (INVALID_PARAMS, NOT_FOUND, RpcError, context, err_text, key_param,
                      meta_json, record_param, transaction_json, uint_param)
from .wire import WireError, b58decode, b58encode, decode_key, decode_message


def send_transaction(ledger, params):
    record = record_param(params, "transaction")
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
    record = record_param(params, "pubkey", "nubrels")
    return ledger.airdrop(key_param(record["pubkey"]), uint_param(record["nubrels"], "nubrels"))


def _signature_param(text):
    try:
        decode_key(text, 64)
    except ValueError:
        raise RpcError(INVALID_PARAMS, f"Invalid param: invalid signature: {text}") from None
    return text


def get_transaction(ledger, params):
    signature = _signature_param(record_param(params, "signature")["signature"])
    if signature not in ledger.records:
        raise RpcError(NOT_FOUND, f"Transaction not found: {signature}")
    record = ledger.poll(signature)
    final = record is not None
    record = ledger.records[signature]
    return {
        "context": context(ledger),
        # Block height 0 stands for "known but not yet in a block".
        "block_height": record.slot if final else 0,
        "block_time": record.block_time if final else None,
        "transaction": transaction_json(record),
        "meta": meta_json(record, record.err if final else None),
    }


def get_signature_statuses(ledger, params):
    signatures = record_param(params, "signatures")["signatures"]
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
    return {"context": context(ledger), "value": value}


def _limit(config):
    limit = config.get("limit")
    return 1000 if limit is None else uint_param(limit, "limit")


def _paged(records, before, until, limit):
    out = []
    started = before is None
    for record in records:
        if not started:
            started = record.signature == before
            continue
        if record.signature == until or len(out) >= limit:
            break
        out.append(record)
    return out


def get_transactions(ledger, params):
    config = record_param(params).get("config") or {}
    records = _paged(ledger.records_newest_first(), config.get("before"), None,
                     _limit(config))
    return {"context": context(ledger), "value": [
        {"signature": r.signature, "slot": r.slot, "blockHeight": r.slot,
         "blockTime": r.block_time, "err": r.err, "memo": None, "version": "legacy"}
        for r in records]}


def get_signatures_for_address(ledger, params):
    record = record_param(params, "address")
    address = key_param(record["address"], "address")
    config = record.get("config") or {}
    records = _paged(ledger.records_newest_first(address), config.get("before"),
                     config.get("until"), _limit(config))
    return [{"signature": r.signature, "blockHeight": r.slot, "blockTime": r.block_time,
             "err": err_text(r.err)} for r in records]


def get_fee_for_message(ledger, params):
    text = record_param(params, "message")["message"]
    try:
        message = decode_message(b58decode(text))
    except (ValueError, WireError):
        return {"context": context(ledger), "value": None}
    return {"context": context(ledger), "value": ledger.fee_for(message)}


def get_transaction_count(ledger, params):
    record_param(params)
    return {"context": context(ledger), "value": len(ledger.order)}


def get_workflow_lineage(ledger, params):
    signature = record_param(params, "signature")["signature"]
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

