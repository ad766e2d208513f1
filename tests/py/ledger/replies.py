"""What the JSON-RPC methods share: their error, the reading of params, the JSON of records.

Records carry the keys the client's readers look for; keys are camelCase
except where the node's API spells them otherwise ("block_height",
"qiv_requests", "api_version", ...).
"""

import base64
import json

from .wire import b58encode, decode_key

API_VERSION = "1.0.0"
INVALID_PARAMS = -32602  # also for a transaction that does not decode
NOT_FOUND = -32004  # no such transaction, block or subscription
MIN_CONTEXT_SLOT_NOT_REACHED = -32016


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def record_param(params, *required):
    """The request record: the one element of "params", an object holding `required`."""
    if not isinstance(params, list) or len(params) != 1 or not isinstance(params[0], dict):
        raise RpcError(INVALID_PARAMS, "Invalid params: expected [request]")
    record = params[0]
    for key in required:
        if key not in record:
            raise RpcError(INVALID_PARAMS, f"Invalid params: missing field `{key}`")
    return record


def key_param(text, what="pubkey"):
    try:
        return decode_key(text, 32)
    except ValueError:
        raise RpcError(INVALID_PARAMS, f"Invalid param: invalid {what}: {text}") from None


def uint_param(value, name):
    if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value < 2**64:
        raise RpcError(INVALID_PARAMS, f"Invalid params: `{name}` must be an unsigned integer")
    return value


def check_min_context_slot(ledger, config):
    """A reply from before the slot the caller has already seen is refused."""
    wanted = (config or {}).get("minContextSlot")
    if wanted is not None and uint_param(wanted, "minContextSlot") > ledger.slot:
        raise RpcError(MIN_CONTEXT_SLOT_NOT_REACHED, "Minimum context slot has not been reached")


def context(ledger):
    return {"slot": ledger.slot, "api_version": API_VERSION}


def account_json(account, data_slice=None):
    data = account.data
    if data_slice:
        offset = uint_param(data_slice.get("offset"), "offset")
        data = data[offset:offset + uint_param(data_slice.get("length"), "length")]
    return {
        "nubrel": account.balance,
        "owner": b58encode(account.owner),
        "data": [base64.b64encode(data).decode(), "base64"],
        "executable": account.executable,
        "rentEpoch": 0,
        "space": len(account.data),
    }


def instruction_json(ix):
    return {"accounts": list(ix.accounts), "data": b58encode(ix.data),
            "programIdIndex": ix.program_id_index}


def transaction_json(record):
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
            "instructions": [instruction_json(ix) for ix in message.instructions],
        },
        "validFrom": message.valid_from,
    }


def meta_json(record, err):
    return {"err": err, "fee": record.fee, "logMessages": list(record.logs),
            "innerInstructions": [], "computeUnitsConsumed": 150 * len(record.logs)}


def err_text(err):
    return None if err is None else json.dumps(err, separators=(",", ":"))

