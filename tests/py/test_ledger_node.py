"""The local ledger node, driven over plain HTTP: transactions encoded here with
struct and signed with PyNaCl, balances and statuses read back over JSON-RPC,
faults scripted through /control. Every network call and process wait is bounded."""

import base64
import http.client
import json
import socket
import struct
import subprocess
import sys
import time
import urllib.error
import urllib.request
from concurrent.futures import ThreadPoolExecutor

import pytest
from nacl.signing import SigningKey

import base58
import ristretto255
from local_node import NODE_PROGRAM, LocalNode

TIMEOUT = 10


def b58encode(data):
    return base58.b58encode(data).decode()


def b58decode(text):
    return base58.b58decode(text)


FEE = 5000
SYSTEM = bytes(32)
RISC_V = b58decode("RiscVLoader11111111111111111111111111111111")
QIV_WASM = b58decode("QivWasmV1Loader1111111111111111111111111111")


@pytest.fixture(scope="module")
def ledger_node():
    """A node of this module's own: the tests here change its cluster and epoch for good."""
    with LocalNode() as node:
        yield node


def rpc(node, method, params, request_id=1):
    body = json.dumps({"jsonrpc": "2.0", "id": request_id, "method": method, "params": params})
    request = urllib.request.Request(node.url, data=body.encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=TIMEOUT) as reply:
        return json.loads(reply.read())


def result(node, method, params):
    reply = rpc(node, method, params)
    assert "error" not in reply, reply
    return reply["result"]


# -- an independent encoder of the wire format -------------------------------------------------

def compact_u16(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(out + bytes([n]))


def compile_message(payer, instructions, prefix, valid_from=None):
    """instructions: (program, [(key, signer, writable)], data); keys in the ledger's order."""
    flags = {payer: [True, True]}
    order = [payer]
    for program, metas, _ in instructions:
        for key, signer, writable in metas:
            if key not in flags:
                flags[key] = [False, False]
                order.append(key)
            flags[key][0] |= signer
            flags[key][1] |= writable
        if program not in flags:
            flags[program] = [False, False]
            order.append(program)
    groups = [[k for k in order if flags[k] == [s, w]] for s, w in
              [(True, True), (True, False), (False, True), (False, False)]]
    keys = [k for group in groups for k in group]
    header = bytes([len(groups[0]) + len(groups[1]), len(groups[1]), len(groups[3])])
    out = bytearray(header) + compact_u16(len(keys)) + b"".join(keys)
    if valid_from is None:
        valid_from = int(time.time() * 1000)
    out += struct.pack("<qQB", valid_from, prefix, 0) + compact_u16(len(instructions))
    for program, metas, data in instructions:
        out += bytes([keys.index(program)]) + compact_u16(len(metas))
        out += bytes(keys.index(k) for k, _, _ in metas)
        out += compact_u16(len(data)) + data
    return bytes(out), keys[:header[0]]


def signed(signers, instructions, prefix, valid_from=None):
    """signers[0] pays; returns the transaction's Base64 text and its first signature's text."""
    by_key = {bytes(s.verify_key): s for s in signers}
    message, signing_keys = compile_message(bytes(signers[0].verify_key), instructions,
                                            prefix, valid_from)
    signatures = [by_key[k].sign(message).signature for k in signing_keys]
    raw = compact_u16(len(signatures)) + b"".join(signatures) + message
    return base64.b64encode(raw).decode(), b58encode(signatures[0])


def transfer(source, target, amount):
    return (SYSTEM, [(source, True, True), (target, False, True)], struct.pack("<IQ", 2, amount))


def create_account(source, target, amount, space, owner):
    return (SYSTEM, [(source, True, True), (target, True, True)],
            struct.pack("<IQQ", 0, amount, space) + owner)


def loader_ix(loader, tag, program, authority, payload=b"", recipient=None):
    metas = [(program, False, True), (authority, True, False)]
    if recipient is not None:
        metas.append((recipient, False, True))
    return (loader, metas, struct.pack("<I", tag) + payload)


def send(node, tx_text):
    return result(node, "sendTransaction", [{"version": 0, "transaction": tx_text, "config": {
        "encoding": "base64", "maxRetries": 0, "minContextSlot": None, "skipPreflight": True,
        "waitForExecution": False}}])


def statuses(node, *signatures):
    reply = result(node, "getSignatureStatuses", [{"version": 0, "signatures": list(signatures)}])
    return reply["value"]


def final_status(node, signature, polls=10):
    for _ in range(polls):
        status = statuses(node, signature)[0]
        if status["executed"] or status["err"] is not None:
            return status
    raise AssertionError(f"{signature} never settled")


def prefix_of(node):
    return result(node, "getRecentValidatorConfigHash", [{"version": 0}])["configHashPrefix"]


def balance(node, key):
    account = node.control("account", pubkey=b58encode(key))
    return None if account is None else account["balance"]


def funded(node, amount):
    signer = SigningKey.generate()
    if amount:
        node.control("fund", pubkey=b58encode(bytes(signer.verify_key)), amount=amount)
    return signer, bytes(signer.verify_key)


# -- transactions ------------------------------------------------------------------------------

def test_a_transfer_moves_the_amount_and_charges_the_fee_once_its_status_settles(node):
    payer, source = funded(node, 1_000_000)
    target = SigningKey.generate().verify_key.encode()
    tx, signature = signed([payer], [transfer(source, target, 300_000)], prefix_of(node))
    assert send(node, tx) == signature

    [pending, unknown] = statuses(node, signature, b58encode(bytes(64)))
    assert pending == {"slot": pending["slot"], "err": None, "executed": False}
    assert unknown is None
    settled = final_status(node, signature)
    assert settled["executed"] is True and settled["err"] is None
    assert balance(node, source) == 1_000_000 - 300_000 - FEE
    assert result(node, "getBalance", [{"version": 0, "address": b58encode(target)}])["value"] \
        == 300_000

    got = result(node, "getTransaction", [{"version": 0, "signature": signature}])
    assert got["block_height"] == settled["slot"] > 0
    assert got["meta"]["fee"] == FEE and got["meta"]["err"] is None
    assert got["transaction"]["signatures"] == [signature]
    assert got["transaction"]["message"]["accountKeys"] == [
        b58encode(k) for k in (source, target, SYSTEM)]


def test_statuses_stay_pending_for_the_configured_number_of_polls(node):
    node.control("set", status_polls=3)
    payer, source = funded(node, 100_000)
    tx, signature = signed([payer], [transfer(source, bytes(32 * [7]), 1)], prefix_of(node))
    send(node, tx)
    # getTransaction polls count too: "known but not yet in a block" is block height 0.
    pending = result(node, "getTransaction", [{"version": 0, "signature": signature}])
    assert pending["block_height"] == 0 and pending["meta"]["err"] is None
    assert [s["executed"] for s in statuses(node, signature)] == [False]
    assert [s["executed"] for s in statuses(node, signature)] == [False]
    assert [s["executed"] for s in statuses(node, signature)] == [True]


def tamper(tx_text):
    raw = bytearray(base64.b64decode(tx_text))
    raw[1] ^= 0x01  # the first byte of the first signature
    return base64.b64encode(bytes(raw)).decode()


@pytest.mark.parametrize("case, funds, amount, edit, error, fee_charged", [
    ("bad signature", 1_000_000, 10, {"tamper": True}, "SignatureFailure", False),
    ("insufficient funds", 1_000_000, 2_000_000, {},
     {"InstructionError": [0, {"Custom": 1}]}, True),
    ("insufficient funds for the fee", 4_999, 0, {}, "InsufficientFundsForFee", False),
    ("unknown payer", 0, 10, {}, "AccountNotFound", False),
    ("wrong configuration hash prefix", 1_000_000, 10, {"prefix": 1},
     "InvalidConfigHashPrefix", False),
    ("stale timestamp", 1_000_000, 10, {"valid_from": 1_000}, "TimestampTooStale", False),
    ("timestamp in the future", 1_000_000, 10, {"valid_from": 2**62}, "TimestampInFuture", False),
    ("unknown program", 1_000_000, 10, {"program": bytes([9] * 32)},
     "ProgramAccountNotFound", True),
])
def test_failed_transactions_report_the_ledger_error(node, case, funds, amount, edit, error,
                                                     fee_charged):
    payer, source = funded(node, funds)
    target = bytes(32 * [3])
    instruction = transfer(source, target, amount)
    if "program" in edit:
        instruction = (edit["program"], instruction[1], instruction[2])
    tx, signature = signed([payer], [instruction], edit.get("prefix", prefix_of(node)),
                           edit.get("valid_from"))
    if edit.get("tamper"):
        tx = tamper(tx)
        signature = b58encode(base64.b64decode(tx)[1:65])  # the ledger keys it by what it got
    send(node, tx)
    settled = final_status(node, signature)
    assert settled == {"slot": settled["slot"], "err": error, "executed": False}
    assert balance(node, source) == (funds - FEE if fee_charged else funds or None)
    assert balance(node, target) is None
    got = result(node, "getTransaction", [{"version": 0, "signature": signature}])
    assert got["meta"]["err"] == error and got["block_height"] > 0


@pytest.mark.parametrize("text", [
    "not base64!",
    base64.b64encode(b"\x01" + bytes(10)).decode(),  # cut short
])
def test_undecodable_transactions_are_refused_with_invalid_params(node, text):
    reply = rpc(node, "sendTransaction", [{"version": 0, "transaction": text,
                                           "config": {"encoding": "base64"}}])
    assert reply["error"]["code"] == -32602
    assert reply["error"]["message"].startswith("invalid transaction: ")


def test_trailing_bytes_make_a_transaction_undecodable(node):
    payer, source = funded(node, 100_000)
    tx, _ = signed([payer], [transfer(source, bytes(32), 1)], prefix_of(node))
    longer = base64.b64encode(base64.b64decode(tx) + b"\x00").decode()
    reply = rpc(node, "sendTransaction", [{"version": 0, "transaction": longer, "config": {}}])
    assert reply["error"] == {
        "code": -32602, "message": "invalid transaction: trailing bytes after the transaction"}


def test_an_airdrop_credits_the_account_through_a_faucet_transaction(node):
    target = SigningKey.generate().verify_key.encode()
    signature = result(node, "requestAirdrop", [{"version": 0, "pubkey": b58encode(target),
                                                 "nubrels": 42_000}])
    assert final_status(node, signature)["executed"] is True
    assert balance(node, target) == 42_000
    got = result(node, "getTransaction", [{"version": 0, "signature": signature}])
    assert got["transaction"]["message"]["accountKeys"][1] == b58encode(target)


def test_a_transfer_built_and_signed_by_the_kit_is_executed(node):
    tavro = pytest.importorskip("_tavro_py_cdk")
    seed = bytes(range(32))
    payer_key = bytes(SigningKey(seed).verify_key)
    node.control("fund", pubkey=b58encode(payer_key), amount=1_000_000)
    target = bytes(32 * [0x44])
    builder = tavro.PyTransactionBuilder(tavro.PyPublicKey(payer_key), int(time.time() * 1000),
                                         prefix_of(node))
    builder.add_transfer_instruction(tavro.PyPublicKey(payer_key), tavro.PyPublicKey(target),
                                     250_000)
    raw = builder.sign_with_keyring(tavro.Keyring("payer", seed + bytes(32)))
    signature = send(node, base64.b64encode(raw).decode())
    assert final_status(node, signature)["executed"] is True
    assert (balance(node, payer_key), balance(node, target)) == (1_000_000 - 250_000 - FEE,
                                                                 250_000)


# -- the loaders -------------------------------------------------------------------------------

@pytest.mark.parametrize("loader", [RISC_V, QIV_WASM], ids=["risc-v", "qiv-wasm-v1"])
def test_a_program_is_created_written_deployed_and_retracted(node, loader):
    payer, payer_key = funded(node, 10**12)
    program_signer = SigningKey.generate()
    program = bytes(program_signer.verify_key)
    code = bytes(range(256)) * 3 + b"tail"
    prefix = prefix_of(node)
    rent = result(node, "getMinimumBalanceForRentExemption", [{"version": 0,
                                                              "data_length": len(code)}])

    def run(signers, *instructions):
        tx, signature = signed(signers, list(instructions), prefix)
        send(node, tx)
        return final_status(node, signature)

    created = run([payer, program_signer],
                  create_account(payer_key, program, rent, 0, loader),
                  loader_ix(loader, 2, program, payer_key, struct.pack("<I", len(code)),
                            payer_key))
    assert created["executed"], created
    account = node.control("account", pubkey=b58encode(program))
    assert (account["owner"], account["space"], account["executable"]) == \
        (b58encode(loader), len(code) + 48, False)

    for offset in (0, 500):
        chunk = code[offset:offset + 500]
        status = run([payer], loader_ix(loader, 0, program, payer_key,
                                        struct.pack("<IQ", offset, len(chunk)) + chunk))
        assert status["executed"], status
    assert run([payer], loader_ix(loader, 3, program, payer_key))["executed"]
    account = node.control("account", pubkey=b58encode(program))
    data = base64.b64decode(account["data"])
    assert account["executable"] is True and data[48:] == code
    assert data[8:40] == payer_key  # the authority recorded by the first length

    # A deployed program takes no writes; a stranger is not its authority.
    assert run([payer], loader_ix(loader, 0, program, payer_key,
                                  struct.pack("<IQ", 0, 1) + b"x"))["err"] == \
        {"InstructionError": [0, "InvalidArgument"]}
    stranger, stranger_key = funded(node, 10**9)
    assert run([stranger], loader_ix(loader, 4, program, stranger_key))["err"] == \
        {"InstructionError": [0, "IncorrectAuthority"]}
    assert run([payer], loader_ix(loader, 4, program, payer_key))["executed"]
    assert node.control("account", pubkey=b58encode(program))["executable"] is False
    # A write past the program's length does not fit.
    assert run([payer], loader_ix(loader, 0, program, payer_key,
                                  struct.pack("<IQ", len(code), 1) + b"x"))["err"] == \
        {"InstructionError": [0, "AccountDataTooSmall"]}


def test_a_program_length_needs_the_rent_exempt_balance(node):
    payer, payer_key = funded(node, 10**12)
    program_signer = SigningKey.generate()
    program = bytes(program_signer.verify_key)
    tx, signature = signed([payer, program_signer], [
        create_account(payer_key, program, 10, 0, RISC_V),
        loader_ix(RISC_V, 2, program, payer_key, struct.pack("<I", 100), payer_key)],
        prefix_of(node))
    send(node, tx)
    assert final_status(node, signature)["err"] == {"InstructionError": [1, "InsufficientFunds"]}
    assert balance(node, program) is None  # the whole transaction was undone
    assert balance(node, payer_key) == 10**12 - 2 * FEE


# -- control -----------------------------------------------------------------------------------

def test_scripted_results_and_errors_replace_the_ledgers_answer_for_count_calls(node):
    node.control("script", method="getHealth", reply={"result": "behind"}, count=2)
    node.control("script", method="getHealth",
                 reply={"error": {"code": -32005, "message": "Node is unhealthy"}}, count=1)
    answers = [rpc(node, "getHealth", [{"version": 0}], request_id=i) for i in range(4)]
    assert answers == [
        {"jsonrpc": "2.0", "result": "behind", "id": 0},
        {"jsonrpc": "2.0", "result": "behind", "id": 1},
        {"jsonrpc": "2.0", "error": {"code": -32005, "message": "Node is unhealthy"}, "id": 2},
        {"jsonrpc": "2.0", "result": "ok", "id": 3},
    ]


def test_a_script_without_count_lasts_until_reset(node):
    node.control("script", method="getBlockHeight", reply={"result": 7}, count=None)
    assert [result(node, "getBlockHeight", [{"version": 0}]) for _ in range(3)] == [7, 7, 7]
    node.control("reset")
    assert result(node, "getBlockHeight", [{"version": 0}]) != 7


def test_scripted_http_statuses_and_damaged_bodies_are_sent_raw(node):
    node.control("script", method="getHealth", reply={"status": 503, "body": "overloaded"},
                 count=1)
    node.control("script", method="getHealth", reply={"body": "{\"jsonrpc\": "}, count=1)
    with pytest.raises(urllib.error.HTTPError) as raised:
        rpc(node, "getHealth", [{"version": 0}])
    assert raised.value.code == 503 and raised.value.read() == b"overloaded"
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "getHealth", "params": []})
    request = urllib.request.Request(node.url, data=body.encode())
    with urllib.request.urlopen(request, timeout=TIMEOUT) as reply:
        assert (reply.status, reply.read()) == (200, b"{\"jsonrpc\": ")


def test_a_dropped_connection_gets_no_reply(node):
    node.control("script", method="getHealth", reply={"drop": True}, count=1)
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError, urllib.error.URLError)):
        rpc(node, "getHealth", [{"version": 0}])
    assert result(node, "getHealth", [{"version": 0}]) == "ok"


def test_a_delay_alone_delays_the_ledgers_own_answer(node):
    node.control("script", method="getHealth", reply={"delay_ms": 300}, count=1)
    started = time.monotonic()
    assert result(node, "getHealth", [{"version": 0}]) == "ok"
    assert time.monotonic() - started >= 0.3


def test_scripted_sends_do_not_reach_the_ledger(node):
    payer, source = funded(node, 100_000)
    tx, signature = signed([payer], [transfer(source, bytes(32 * [5]), 10)], prefix_of(node))
    node.control("script", method="sendTransaction", reply={"result": "1" * 64}, count=1)
    assert send(node, tx) == "1" * 64
    assert balance(node, source) == 100_000


def test_the_request_log_keeps_method_params_and_id_in_order(node):
    rpc(node, "getHealth", [{"version": 0}], request_id=5)
    rpc(node, "getClusterNodes", [None], request_id=6)
    rpc(node, "noSuchMethod", [], request_id=7)
    assert node.control("requests") == [
        {"method": "getHealth", "params": [{"version": 0}], "id": 5},
        {"method": "getClusterNodes", "params": [None], "id": 6},
        {"method": "noSuchMethod", "params": [], "id": 7},
    ]
    assert node.control("requests", method="getClusterNodes") == [
        {"method": "getClusterNodes", "params": [None], "id": 6}]
    node.control("clear_requests")
    assert node.control("requests") == []


def test_scripted_transaction_failures_change_no_account(node):
    payer, source = funded(node, 1_000_000)
    error = {"InstructionError": [0, {"Custom": 6001}]}
    node.control("fail_transactions", count=1, error=error, program_id=b58encode(RISC_V))
    prefix = prefix_of(node)
    tx, plain = signed([payer], [transfer(source, bytes(32 * [6]), 10)], prefix)
    send(node, tx)  # no instruction to the loader: not affected
    assert final_status(node, plain)["executed"] is True
    tx, failing = signed([payer], [loader_ix(RISC_V, 3, bytes(32 * [8]), source)], prefix)
    send(node, tx)
    assert final_status(node, failing)["err"] == error
    assert balance(node, source) == 1_000_000 - 10 - FEE


@pytest.mark.parametrize("command, args, text", [
    ("nope", {}, "unknown command: 'nope'"),
    ("fund", {"pubkey": "0OIl", "amount": 1}, "not a Base58 public key: '0OIl'"),
    ("set", {"colour": 1}, "unknown setting: 'colour'"),
    ("script", {"method": "getHealth", "reply": {"result": 1, "drop": True}},
     "reply must be one of {result}, {error}, {status, body}, {body}, {drop}, each with an "
     "optional delay_ms"),
])
def test_bad_control_commands_answer_ok_false(node, command, args, text):
    body = json.dumps({"command": command, **args}).encode()
    with urllib.request.urlopen(urllib.request.Request(node.url + "/control", data=body),
                                timeout=TIMEOUT) as reply:
        assert json.loads(reply.read()) == {"ok": False, "error": text}


def test_the_threshold_secret_is_behind_the_secret_sharing_key(node):
    reply = result(node, "getSecretSharingPubkey", [None])
    secret = int.from_bytes(bytes.fromhex(node.control("threshold_secret")), "little")
    assert 0 < secret < ristretto255.L
    assert ristretto255.base_mult(secret).hex() == reply["pubkey"]
    assert reply["epoch"] == result(node, "getEpochInfo", [{"version": 0, "config": {
        "minContextSlot": None}}])["epoch"]


# -- the other methods -------------------------------------------------------------------------

def test_blocks_hold_their_transactions_at_each_detail_level(node):
    payer, source = funded(node, 100_000)
    tx, signature = signed([payer], [transfer(source, bytes(32 * [4]), 1)], prefix_of(node))
    send(node, tx)
    height = final_status(node, signature)["slot"]

    def block(details):
        return result(node, "getBlock", [{"version": 0, "blockHeight": height,
                                          "config": {"transactionDetails": details}}])
    full, sigs, bare = block("full"), block("signatures"), block("none")
    assert [t["transaction"]["signatures"] for t in full["transactions"]] == [[signature]]
    assert sigs["signatures"] == [signature] and "transactions" not in sigs
    assert "transactions" not in bare and "signatures" not in bare
    assert full["blockHeight"] == height and isinstance(full["blockTime"], int)
    assert result(node, "isBlockhashValid", [{"version": 0, "blockhash": full["blockhash"]}])[
        "value"] is True
    assert result(node, "isBlockhashValid", [{"version": 0, "blockhash": b58encode(
        bytes(32 * [1]))}])["value"] is False
    assert height in result(node, "getBlocks", [{"version": 0, "startSlot": 0, "endSlot": None}])
    assert rpc(node, "getBlock", [{"version": 0, "blockHeight": 10**9, "config": None}])[
        "error"]["code"] == -32004


def test_the_fee_for_a_message_counts_its_signatures(node):
    a, b = SigningKey.generate(), SigningKey.generate()
    message, _ = compile_message(bytes(a.verify_key), [
        create_account(bytes(a.verify_key), bytes(b.verify_key), 1, 0, SYSTEM)], 0)
    reply = result(node, "getFeeForMessage", [{"version": 0, "message": b58encode(message)}])
    assert reply["value"] == 2 * FEE
    assert result(node, "getFeeForMessage", [{"version": 0, "message": "3x"}])["value"] is None


def test_an_epoch_change_replaces_the_cluster(node):
    epoch = result(node, "getEpochInfo", [{"version": 0, "config": None}])["epoch"]
    validator = {"stake": 9, "consensusAddress": "/ip4/10.0.0.1/udp/1",
                 "subdagSyncAddress": "/ip4/10.0.0.1/tcp/2",
                 "networkServiceAddress": "/ip4/10.0.0.1/tcp/3/http", "hostname": "v",
                 "authorityKey": "a", "protocolKey": "p", "networkKey": "n", "signingKey": "s"}
    change = {"version": 0, "newEpoch": epoch + 1, "validators": [validator],
              "consensusConfig": None}
    assert result(node, "submitEpochChange", [change]) == {"success": True}
    assert result(node, "submitEpochChange", [change]) == {"success": False}  # not newer
    nodes = result(node, "getClusterNodes", [None])["nodes"]
    assert [(n["stake"], n["address"]) for n in nodes] == [(9, "/ip4/10.0.0.1/tcp/3/http")]
    assert result(node, "getSecretSharingPubkey", [None])["epoch"] == epoch + 1


def test_accounts_by_owner_are_paged_by_cursor(node):
    owner = SigningKey.generate().verify_key.encode()
    payer, payer_key = funded(node, 10**12)
    prefix = prefix_of(node)
    created = []
    for _ in range(3):
        account = SigningKey.generate()
        key = bytes(account.verify_key)
        tx, signature = signed([payer, account], [create_account(payer_key, key, 1, 4, owner)],
                               prefix)
        send(node, tx)
        assert final_status(node, signature)["executed"]
        created.append(b58encode(key))

    def page(config):
        reply = result(node, "getAccountsByOwner", [{"version": 0, "owner": b58encode(owner),
                                                     "filter": {"type": "programAccounts"},
                                                     "config": config}])
        return [e["pubkey"] for e in reply["value"]], reply["pagination"]
    first, pagination = page({"limit": 2})
    assert pagination == {"has_more": True, "next_cursor": first[-1]}
    rest, pagination = page({"limit": 2, "after": pagination["next_cursor"]})
    assert first + rest == sorted(created) and pagination["has_more"] is False
    account = result(node, "getAccountInfo", [{"version": 0, "address": created[0],
                                               "config": None}])["value"]
    assert account == {"nubrel": 1, "owner": b58encode(owner), "data": ["AAAAAA==", "base64"],
                       "executable": False, "rentEpoch": 0, "space": 4}


def test_a_minimum_context_slot_ahead_of_the_ledger_is_refused(node):
    slot = result(node, "getBlockHeight", [{"version": 0, "minContextSlot": None}])
    assert result(node, "getBlockHeight", [{"version": 0, "minContextSlot": slot}]) == slot
    assert rpc(node, "getBlockHeight", [{"version": 0, "minContextSlot": slot + 1}])["error"] == \
        {"code": -32016, "message": "Minimum context slot has not been reached"}


def test_a_data_slice_cuts_the_account_data(node):
    owner = SigningKey.generate().verify_key.encode()
    payer, payer_key = funded(node, 10**9)
    account = SigningKey.generate()
    key = bytes(account.verify_key)
    tx, signature = signed([payer, account], [create_account(payer_key, key, 1, 6, owner)],
                           prefix_of(node))
    send(node, tx)
    final_status(node, signature)
    value = result(node, "getAccountInfo", [{"version": 0, "address": b58encode(key), "config": {
        "dataSlice": {"offset": 4, "length": 10}, "minContextSlot": None}}])["value"]
    assert value["data"] == [base64.b64encode(bytes(2)).decode(), "base64"]
    assert value["space"] == 6


# Every method the client calls, with the params its requests carry: each gets a result.
CLIENT_CALLS = [
    ("getBlocks", [{"version": 0, "startSlot": 0, "endSlot": None}]),
    ("getHealth", [{"version": 0}]),
    ("getBalance", [{"version": 0, "address": "11111111111111111111111111111111"}]),
    ("getEpochInfo", [{"version": 0, "config": {"minContextSlot": None}}]),
    ("getAccountInfo", [{"version": 0, "address": "11111111111111111111111111111112",
                         "config": {"dataSlice": None, "minContextSlot": None}}]),
    ("getAllAccounts", [{"version": 0}]),
    ("getBlockHeight", [{"version": 0, "minContextSlot": None}]),
    ("getQivRequests", [{"version": 0, "creator": "11111111111111111111111111111111",
                         "nonce": None}]),
    ("getTransactions", [{"version": 0, "config": {"limit": 2}}]),
    ("getClusterNodes", [None]),
    ("getStakeAccount", [{"version": 0, "pubkey": "11111111111111111111111111111111",
                          "use_frozen": False}]),
    ("isBlockhashValid", [{"version": 0, "blockhash": "11111111111111111111111111111111"}]),
    ("getFeeForMessage", [{"version": 0, "message": ""}]),
    ("getValidatorHealth", [{"version": 0}]),
    ("getAccountsByOwner", [{"version": 0, "owner": "11111111111111111111111111111111",
                             "filter": {"type": "tokenAccounts"}, "config": {}}]),
    ("getMultipleAccounts", [{"version": 0, "addresses": []}]),
    ("getQivMissedDuties", [{"version": 0, "creator": "11111111111111111111111111111111",
                             "nonce": "n"}]),
    ("getTransactionCount", [{"version": 0}]),
    ("getRecentValidatorConfigHash", [{"version": 0}]),
    ("getSignatureStatuses", [{"version": 0, "signatures": []}]),
    ("getValidatorAccounts", [{"version": 0, "use_frozen": True}]),
    ("getConnectedFullNodes", [{"version": 0}]),
    ("getConnectedValidators", [{"version": 0}]),
    ("getSecretSharingPubkey", [None]),
    ("getSignaturesForAddress", [{"version": 0, "address": "11111111111111111111111111111111",
                                  "config": {"limit": 1}}]),
    ("getTriggeredTransactions", ["11111111111111111111111111111111", "0"]),
    ("getMinimumBalanceForRentExemption", [{"version": 0, "data_length": 10}]),
    ("getBlock", [{"version": 0, "blockHeight": 0, "config": {"transactionDetails": "none"}}]),
]


@pytest.mark.parametrize("method, params", CLIENT_CALLS, ids=[c[0] for c in CLIENT_CALLS])
def test_every_query_method_answers(node, method, params):
    assert "result" in rpc(node, method, params)


def test_unknown_records_answer_with_json_rpc_errors(node):
    unknown = b58encode(bytes(64))
    assert rpc(node, "getTransaction", [{"version": 0, "signature": unknown}])["error"] == {
        "code": -32004, "message": f"Transaction not found: {unknown}"}
    assert rpc(node, "getSubscription", [{"version": 0, "subscriber": None, "nonce": None}])[
        "error"]["code"] == -32004
    assert rpc(node, "getTokenAccountBalance", [{"version": 0, "address": b58encode(
        bytes(32))}])["error"] == {"code": -32602, "message": "Invalid param: not a Token account"}
    assert rpc(node, "noSuchMethod", [])["error"] == {"code": -32601,
                                                      "message": "Method not found"}


def test_token_balances_subscriptions_and_triggers_come_from_control(node):
    address = b58encode(bytes(32 * [2]))
    node.control("token_account", pubkey=address, amount=1_234_500, decimals=3)
    assert result(node, "getTokenAccountBalance", [{"version": 0, "address": address}])[
        "value"] == {"amount": "1234500", "decimals": 3, "uiAmount": 1234.5,
                     "uiAmountString": "1234.5"}
    subscription = {"kind": "OneShot", "topic": "t", "instructions": [], "subscriber": address,
                    "event_account": None, "timestamp_range": [1, 2]}
    node.control("subscription", subscriber=address, nonce="n1", subscription=subscription)
    assert result(node, "getSubscription", [{"version": 0, "subscriber": address,
                                             "nonce": "n1"}])["subscription"] == subscription
    triggered = [{"signature": "s1", "blockNumber": 3}, {"signature": "s2", "blockNumber": 4}]
    node.control("triggered", subscription=address, transactions=triggered)
    assert result(node, "getTriggeredTransactions", [address, "1"]) == {
        "transactions": triggered[:1]}


# -- the process and its connections -----------------------------------------------------------

def test_connections_are_kept_alive_between_requests(node):
    connection = http.client.HTTPConnection("127.0.0.1", node.port, timeout=TIMEOUT)
    try:
        body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "getHealth",
                           "params": [{"version": 0}]})
        sockets = []
        for _ in range(2):
            connection.request("POST", "/", body, {"Content-Type": "application/json"})
            reply = connection.getresponse()
            assert json.loads(reply.read())["result"] == "ok"
            sockets.append(connection.sock)  # a closed connection would be replaced
        assert sockets[0] is sockets[1] is not None
    finally:
        connection.close()


def test_many_connections_are_served_at_once(node):
    # A deployment polls a whole batch of signatures concurrently, one connection each.
    node.control("script", method="getHealth", reply={"delay_ms": 200}, count=None)
    with ThreadPoolExecutor(max_workers=30) as pool:
        answers = list(pool.map(lambda i: rpc(node, "getHealth", [{"version": 0}], i),
                                range(30), timeout=TIMEOUT))
    assert [a["id"] for a in answers] == list(range(30))
    assert all(a["result"] == "ok" for a in answers)


def test_the_node_listens_on_loopback_only_and_exits_when_stdin_closes():
    process = subprocess.Popen([sys.executable, str(NODE_PROGRAM)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE)
    try:
        port = int(process.stdout.readline())
        with socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT):
            pass
        process.stdin.close()
        assert process.wait(timeout=TIMEOUT) == 0
    finally:
        if process.poll() is None:
            process.kill()
            process.wait(timeout=TIMEOUT)
        process.stdout.close()
