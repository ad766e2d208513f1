"""Sending, confirmation, airdrops, lookups, workflow, Qiv and the epoch
change of PyHttpRpcClient, and airdrop_tvr, end to end on the local ledger
node: transactions signed by a keyring in this process, sent and confirmed
by a client in a child process under a time limit, and the ledger's own
balances read back."""

import base64
import json
import math
import time

import base58
import pytest
from nacl.signing import SigningKey

import _tavro_py_cdk as tavro
from local_node import LocalNode
from remote_client import Raised, Signature

FEE = 5000  # the node's fee per signature
PREFIX = 0x0BADC0FFEE0DD1  # the node's configuration hash prefix
VALIDATOR = {
    "stake": 5, "consensusAddress": "/ip4/10.0.0.1/udp/9000", "subdagSyncAddress": "/ip4/10.0.0.1/tcp/9100",
    "networkServiceAddress": "/ip4/10.0.0.1/tcp/9200/http", "hostname": "v0", "authorityKey": "a",
    "protocolKey": "p", "networkKey": "n", "signingKey": "s",
}


def new_key():
    return base58.b58encode(bytes(SigningKey.generate().verify_key)).decode()


def new_keyring(name="payer"):
    return tavro.Keyring(name, tavro.generate_keypair())


def transfer(keyring, recipient, amount):
    """A transfer from the keyring's key, signed by the keyring, in wire form."""
    payer = keyring.get_public_key()
    builder = tavro.PyTransactionBuilder(payer, int(time.time() * 1000), PREFIX)
    builder.add_transfer_instruction(payer, tavro.PyPublicKey.from_string(recipient), amount)
    return builder.sign_with_keyring(keyring)


def signature_of(transaction):
    return base58.b58encode(bytes(transaction[1:65])).decode()


def balance(node, key):
    account = node.control("account", pubkey=key)
    return account["balance"] if account else 0


def methods(node):
    return [r["method"] for r in node.control("requests")]


def test_a_keyring_signed_transfer_is_sent_and_confirmed(remote, node):
    keyring, recipient = new_keyring(), new_key()
    payer = keyring.pubkey_string()
    funded = remote.evaluate("client.request_airdrop_and_confirm(pk(k), 10**9)", k=payer)
    assert list(funded) == ["signature", "executed", "err"]
    assert funded["executed"] is True and funded["err"] is None
    assert balance(node, payer) == 10**9

    transaction = transfer(keyring, recipient, 250_000)
    confirmed = remote.evaluate("client.send_and_confirm_transaction(tx)", tx=transaction)
    assert confirmed == {"signature": signature_of(transaction), "executed": True, "err": None}
    assert balance(node, payer) == 10**9 - 250_000 - FEE
    assert balance(node, recipient) == 250_000
    assert remote.evaluate("client.get_balance(pk(k))", k=recipient) == 250_000

    sent = [r for r in node.control("requests", method="sendTransaction")]
    assert len(sent) == 1
    assert base64.b64decode(sent[0]["params"][0]["transaction"]) == transaction
    assert sent[0]["params"][0]["config"] == {"encoding": "base64", "maxRetries": 0, "minContextSlot": None,
                                              "skipPreflight": True, "waitForExecution": False}


def test_send_transaction_takes_any_byte_sequence(remote, node):
    keyring, recipient = new_keyring(), new_key()
    node.control("fund", pubkey=keyring.pubkey_string(), amount=10**6)
    first, second = transfer(keyring, recipient, 1), transfer(keyring, recipient, 2)
    assert remote.evaluate("client.send_transaction(bytearray(tx))", tx=first) == Signature(signature_of(first))
    assert remote.evaluate("client.send_transaction(list(tx))", tx=second) == Signature(signature_of(second))
    sent = [base64.b64decode(r["params"][0]["transaction"])
            for r in node.control("requests", method="sendTransaction")]
    assert sent == [first, second]


def test_a_failed_transaction_is_confirmed_with_its_error(remote, node):
    keyring, recipient = new_keyring(), new_key()
    payer = keyring.pubkey_string()
    node.control("fund", pubkey=payer, amount=100_000)
    # More than the payer holds: the ledger charges the fee and fails the
    # transfer instruction.
    transaction = transfer(keyring, recipient, 1_000_000)
    signature = remote.evaluate("client.send_transaction(tx)", tx=transaction)
    confirmed = remote.evaluate("client.confirm_transaction(s)", s=signature.text)
    assert confirmed == {"signature": signature.text, "executed": False,
                         "err": '{"InstructionError":[0,{"Custom":1}]}'}
    assert balance(node, payer) == 100_000 - FEE and balance(node, recipient) == 0

    # A failure the node is told to report, word for word.
    error = {"InstructionError": [0, "InvalidAccountData"]}
    node.control("fail_transactions", count=1, error=error)
    confirmed = remote.evaluate("client.send_and_confirm_transaction(tx)", tx=transfer(keyring, recipient, 1))
    assert confirmed["executed"] is False and confirmed["err"] == json.dumps(error, separators=(",", ":"))


def test_confirmation_polls_until_the_transaction_settles(remote, node):
    keyring = new_keyring()
    node.control("fund", pubkey=keyring.pubkey_string(), amount=10**6)
    node.control("set", status_polls=3)
    transaction = transfer(keyring, new_key(), 10)
    assert remote.evaluate("client.send_and_confirm_transaction(tx)", tx=transaction)["executed"] is True
    assert methods(node) == ["sendTransaction"] + ["getTransaction"] * 4


def test_confirmation_gives_up_after_ten_attempts(remote, node):
    unknown = base58.b58encode(bytes(range(64))).decode()
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.confirm_transaction(s)", s=unknown)
    assert raised.value.text == f"[Network:2003] Transaction confirmation timed out after 10 attempts: {unknown}"
    assert methods(node) == ["getTransaction"] * 10


@pytest.mark.parametrize("text, reason", [("not a signature", "failed to decode string to signature"),
                                          ("abc", "string decoded to wrong size for signature")])
def test_confirming_a_text_that_is_no_signature_sends_nothing(remote, node, text, reason):
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.confirm_transaction(s)", s=text)
    assert raised.value.text == f"[Network:2003] Invalid signature: {reason}"
    assert methods(node) == []


@pytest.mark.parametrize("tvr, nubrel", [
    (1.0, 10**9), (1.5, 1_500_000_000), (0.0000000015, 1), (0.0000000001, 0), (0.0, 0), (-5.0, 0),
    (math.nan, 0), (-math.inf, 0), (20000000000.0, 2**64 - 1), (math.inf, 2**64 - 1), (3, 3 * 10**9),
])
def test_airdrop_tvr_converts_with_saturation(remote, node, tvr, nubrel):
    key, answer = new_key(), base58.b58encode(bytes([5] * 64)).decode()
    node.control("script", method="requestAirdrop", count=1, reply={"result": answer})
    assert remote.evaluate("tavro.airdrop_tvr(client, pk(k), tvr)", k=key, tvr=tvr) == Signature(answer)
    assert node.control("requests")[0]["params"] == [{"version": 0, "pubkey": key, "nubrels": nubrel}]


def test_airdrops_credit_the_ledger(remote, node):
    key = new_key()
    signature = remote.evaluate("tavro.airdrop_tvr(client, pk(k), 0.25)", k=key)
    assert type(signature) is Signature
    assert remote.evaluate("client.confirm_transaction(s)", s=signature.text)["executed"] is True
    assert balance(node, key) == 250_000_000

    # The largest amount reaches the node unchanged (the faucet could not pay
    # it, so the node's answer is scripted).
    node.control("script", method="requestAirdrop", count=1, reply={"result": signature.text})
    assert remote.evaluate("client.request_airdrop(pk(k), 2**64 - 1)", k=key) == signature
    assert node.control("requests", method="requestAirdrop")[-1]["params"][0]["nubrels"] == 2**64 - 1


def test_an_airdrop_the_node_refuses(remote, node):
    node.control("script", method="requestAirdrop", count=None,
                 reply={"error": {"code": -32000, "message": "airdrop limit reached"}})
    with pytest.raises(Raised) as plain:
        remote.evaluate("client.request_airdrop(pk(k), 1)", k=new_key())
    with pytest.raises(Raised) as bracket:
        remote.evaluate("client.request_airdrop_and_confirm(pk(k), 1)", k=new_key())
    with pytest.raises(Raised) as by_tvr:
        remote.evaluate("tavro.airdrop_tvr(client, pk(k), 1.0)", k=new_key())
    assert plain.value.text == by_tvr.value.text == "RPC error: airdrop limit reached"
    assert bracket.value.text == "[Network:2003] airdrop limit reached"
    assert methods(node) == ["requestAirdrop"] * 3


@pytest.fixture
def settled(remote, node):
    """A transfer the node has executed: (keyring, recipient, signature text)."""
    keyring, recipient = new_keyring(), new_key()
    node.control("fund", pubkey=keyring.pubkey_string(), amount=10**6)
    transaction = transfer(keyring, recipient, 1234)
    remote.evaluate("client.send_and_confirm_transaction(tx)", tx=transaction)
    node.control("clear_requests")
    return keyring, recipient, signature_of(transaction)


def test_signature_statuses(remote, node, settled):
    _, _, signature = settled
    statuses = remote.evaluate("client.get_signature_statuses([s, s])", s=signature)
    assert len(statuses) == 2 and statuses[0] == statuses[1]
    assert list(statuses[0]) == ["slot", "executed", "err"]
    assert statuses[0]["executed"] is True and statuses[0]["err"] is None
    assert node.control("requests")[0]["params"] == [{"version": 0, "signatures": [signature, signature]}]

    node.control("clear_requests")
    assert remote.evaluate("client.get_signature_statuses([])") == []
    assert node.control("requests")[0]["params"] == [{"version": 0, "signatures": []}]


def test_a_signature_the_node_does_not_know_fails_the_statuses(remote, node, settled):
    _, _, signature = settled
    unknown = base58.b58encode(bytes(range(64))).decode()
    # A node that does not know a signature answers null in its place.
    node.control("script", method="getSignatureStatuses", count=1, reply={"result": {
        "context": {"slot": 3}, "value": [{"slot": 3, "err": None, "executed": True}, None]}})
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_signature_statuses([a, b])", a=signature, b=unknown)
    assert raised.value.text.startswith("[Network:2003] Failed to parse result: ")


def test_a_bad_signature_text_stops_the_statuses_before_sending(remote, node, settled):
    _, _, signature = settled
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_signature_statuses([s, '0OIl', s])", s=signature)
    assert raised.value.text == "Invalid signature format: failed to decode string to signature"
    assert methods(node) == []


def test_transaction_lookups(remote, node, settled):
    keyring, recipient, signature = settled
    response = remote.evaluate("client.get_transaction(sig(s))", s=signature)
    assert list(response) == ["blockHeight", "blockTime", "meta", "transaction"]
    assert list(response["meta"]) == ["fee", "err", "logMessages", "innerInstructions", "computeUnitsConsumed"]
    assert response["meta"]["fee"] == FEE and response["meta"]["err"] is None
    data = response["transaction"]
    assert list(data) == ["signatures", "message", "validFrom"]
    assert data["signatures"] == [list(base58.b58decode(signature))]
    assert list(data["message"]) == ["header", "accountKeys", "instructions"]
    assert data["message"]["accountKeys"][:2] == [list(keyring.pubkey()), list(base58.b58decode(recipient))]
    assert node.control("requests")[0]["params"] == [{"version": 0, "signature": signature}]

    recent = remote.evaluate("client.get_transactions()")
    assert list(recent[0]) == ["signature", "slot", "blockTime", "err", "version"]
    assert recent[0]["signature"] == signature
    assert "config" not in node.control("requests", method="getTransactions")[0]["params"][0]

    by_address = remote.evaluate("client.get_signatures_for_address(pk(k))", k=recipient)
    assert [list(entry) for entry in by_address] == [["signature", "blockHeight", "blockTime", "err"]]
    assert by_address[0]["signature"] == signature and by_address[0]["err"] is None
    request = node.control("requests", method="getSignaturesForAddress")[0]["params"][0]
    assert request["address"] == recipient and "config" not in request


@pytest.mark.parametrize("attributes, max_depth, include_events", [
    ({}, None, None),
    ({"max_depth": 4294967295, "include_events": True}, 4294967295, True),
    ({"max_depth": 0, "include_events": False}, 0, False),
    ({"max_depth": "10", "include_events": 1}, None, None),
    ({"max_depth": -1, "include_events": None}, None, None),
    ({"max_depth": 4294967296}, None, None),
])
def test_workflow_lineage_reads_the_request_attributes(remote, node, settled, attributes, max_depth,
                                                       include_events):
    _, _, signature = settled
    lineage = remote.evaluate("client.get_workflow_lineage(Namespace(signature=s, **a))", s=signature, a=attributes)
    assert list(lineage) == ["lineage", "leaves", "truncated", "truncationReason", "continuationHints"]
    assert lineage["leaves"] == [signature] and lineage["truncationReason"] == "none"
    assert list(lineage["lineage"]["workflowNodes"][0]) == ["id", "depth", "data", "subscriptions", "triggeredBy",
                                                            "workflowChildren", "hasMoreChildren"]
    request = node.control("requests")[0]["params"][0]
    assert (request["signature"], request["maxDepth"], request["includeEvents"]) == (signature, max_depth,
                                                                                    include_events)


SUBSCRIPTION = {
    "kind": "Persistent", "topic": "prices",
    "instructions": [{"program_id": "11111111111111111111111111111111",
                      "accounts": [{"pubkey": "cGfHiC6Kgg3FpFZvgwGcswsCRtp4aBP2fzuXRQPizuN", "is_signer": False,
                                    "is_writable": True}],
                      "data": [2, 0, 0, 0, 255]}],
    "subscriber": "cGfHiC6Kgg3FpFZvgwGcswsCRtp4aBP2fzuXRQPizuN", "event_account": None,
    "timestamp_range": [10, 20],
}


def test_subscription_and_triggered_transactions(remote, node):
    subscriber = new_key()
    node.control("subscription", subscriber=subscriber, nonce="n1", subscription=SUBSCRIPTION)
    found = remote.evaluate("client.get_subscription(pk(k), 'n1')", k=subscriber)
    assert found == SUBSCRIPTION and list(found) == list(SUBSCRIPTION)
    assert node.control("requests")[0]["params"] == [{"version": 0, "subscriber": subscriber, "nonce": "n1"}]

    triggered = [{"signature": "5" * 40, "blockNumber": 2**64 - 1}, {"signature": "6" * 40, "blockNumber": 3}]
    node.control("triggered", subscription=subscriber, transactions=triggered)
    node.control("clear_requests")
    assert remote.evaluate("client.get_triggered_transactions(pk(k), None)", k=subscriber) == triggered
    assert remote.evaluate("client.get_triggered_transactions(pk(k), 0)", k=subscriber) == []
    assert [r["params"] for r in node.control("requests")] == [[subscriber], [subscriber, "0"]]


def test_qiv_requests_and_missed_duties(remote, node):
    creator = new_key()
    assert remote.evaluate("client.get_qiv_requests(pk(k), None)", k=creator) == []
    assert remote.evaluate("client.get_qiv_requests(pk(k), 'n')", k=creator) == []
    assert [r["params"][0]["nonce"] for r in node.control("requests")] == [None, "n"]

    node.control("script", method="getQivMissedDuties", count=1,
                 reply={"result": {"missedDutiesAtProposalRounds": [3, 2**64 - 1]}})
    assert remote.evaluate("client.get_qiv_missed_duties(pk(k), 'n')", k=creator) == [3, 2**64 - 1]
    assert node.control("requests", method="getQivMissedDuties")[0]["params"][0]["nonce"] == "n"


def test_a_threshold_key_without_its_epoch(remote, node):
    node.control("script", method="getSecretSharingPubkey", count=1, reply={"result": {"pubkey": "ab"}})
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_secret_sharing_pubkey()")
    assert raised.value.text == ("TavroException: [Network:2003] Missing epoch field in getSecretSharingPubkey "
                                 "response: network may not have completed the DKG ceremony")


# --- The administrative epoch change -----------------------------------------------

@pytest.mark.parametrize("text, error", [
    ("{", "EOF while parsing an object at line 1 column 1"),
    ("", "EOF while parsing a value at line 1 column 0"),
    ('{"newEpoch": 2, "validators": []} x', "trailing characters at line 1 column 35"),
    ('{\n  "newEpoch": "two",\n  "validators": []\n}', 'invalid type: string "two", expected u64 at line 2 column 19'),
    ('{"validators": []}', "missing field `newEpoch` at line 1 column 18"),
    ('{"newEpoch": 2, "validators": [{"stake": 1}]}', "missing field `consensusAddress` at line 1 column 43"),
])
def test_epoch_change_text_errors_name_their_position(remote, node, text, error):
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.send_admin_transaction(t)", t=text)
    assert raised.value.text == f"Invalid JSON: {error}"
    assert methods(node) == []


def test_an_epoch_change_with_a_bad_address_is_not_sent(remote, node):
    bad = dict(VALIDATOR, networkServiceAddress="/ip4/10.0.0.1/udp/9200")
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.send_admin_transaction(t)",
                        t=json.dumps({"newEpoch": 2, "validators": [VALIDATOR, bad]}))
    assert raised.value.text == (
        "[Network:2003] Invalid network service address: must be a TCP-host multiaddr of the shape "
        "/{ip4,ip6,dns,dns4,dns6}/<host>/tcp/<port> (canonically followed by /http or /https) "
        "(got '/ip4/10.0.0.1/udp/9200')")
    assert methods(node) == []


def test_an_epoch_change_reaches_the_node(remote_process):
    # A node of its own: the change replaces the ledger's validators.
    with LocalNode() as own:
        remote_process.execute("client = tavro.PyHttpRpcClient(url)", url=own.url)
        request = {"newEpoch": 7, "validators": [VALIDATOR], "unknown": [1, 2],
                   "consensusConfig": {"numLeadersPerRound": 4, "zstdCompression": True}}
        assert remote_process.evaluate("client.send_admin_transaction(t)", t=json.dumps(request)) == {"success": True}
        sent = own.control("requests", method="submitEpochChange")[0]["params"]
        assert sent == [{"version": 0, "newEpoch": 7, "validators": [VALIDATOR], "consensusConfig": {
            "numLeadersPerRound": 4, "maxTransactionsInBlockBytes": None, "maxNumTransactionsInBlock": None,
            "maxTransactionSizeBytes": None, "gcDepth": None, "zstdCompression": True}}]
        assert remote_process.evaluate("client.get_secret_sharing_pubkey()").epoch == 7
        # The same epoch again is refused by the node, not by the client.
        assert remote_process.evaluate("client.send_admin_transaction(t)", t=json.dumps(request)) == \
            {"success": False}
