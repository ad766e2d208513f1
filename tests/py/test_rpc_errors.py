"""The error forms of PyHttpRpcClient: for every method and airdrop_tvr, each
fault of the exchange (a JSON-RPC error, a status outside 2xx, a damaged or
non-JSON body, a refused connection) reaches Python as the exact text of the
method's form. The node's faults are scripted; every call runs in a child
process under a time limit."""

import re
import socket

import pytest

from remote_client import Raised

KEY = "cGfHiC6Kgg3FpFZvgwGcswsCRtp4aBP2fzuXRQPizuN"
SIGNATURE = "2AXDGYSE4f2sz7tvMMzyHvUfcoJmxudvdhBcmiUSo6ijwfYmfZYsKRxboQMPh3R4kUhXRVdtSXFXMheka4Rc4P2"
HASH = KEY

BRACKET, PLAIN, PREFIXED = "bracket", "plain", "prefixed"

# (expression, the JSON-RPC method whose fault it meets, error form)
CALLS = [
    ("client.get_balance(pk(KEY))", "getBalance", BRACKET),
    ("client.send_transaction(b'\\x01')", "sendTransaction", BRACKET),
    ("client.get_account_info(pk(KEY))", "getAccountInfo", BRACKET),
    ("client.get_block_height()", "getBlockHeight", BRACKET),
    ("client.get_transaction_count()", "getTransactionCount", BRACKET),
    ("client.request_airdrop(pk(KEY), 5)", "requestAirdrop", PLAIN),
    ("client.get_minimum_balance_for_rent_exemption(10)", "getMinimumBalanceForRentExemption", BRACKET),
    ("client.get_transaction(sig(SIGNATURE))", "getTransaction", BRACKET),
    ("client.get_signature_statuses([SIGNATURE])", "getSignatureStatuses", BRACKET),
    ("client.get_subscription(pk(KEY), 'n')", "getSubscription", BRACKET),
    ("client.get_triggered_transactions(pk(KEY), None)", "getTriggeredTransactions", BRACKET),
    ("client.get_epoch_info()", "getEpochInfo", BRACKET),
    ("client.is_blockhash_valid(blockhash(HASH))", "isBlockhashValid", PLAIN),
    ("client.get_health()", "getHealth", PLAIN),
    ("client.get_block_height_with_config(None)", "getBlockHeight", BRACKET),
    ("client.get_signatures_for_address(pk(KEY))", "getSignaturesForAddress", BRACKET),
    ("client.get_fee_for_message('abc')", "getFeeForMessage", BRACKET),
    ("client.get_multiple_accounts([pk(KEY)])", "getMultipleAccounts", BRACKET),
    ("client.get_accounts_by_owner(pk(KEY))", "getAccountsByOwner", BRACKET),
    ("client.get_all_accounts()", "getAllAccounts", BRACKET),
    ("client.get_block(0)", "getBlock", BRACKET),
    ("client.get_blocks(0, None)", "getBlocks", BRACKET),
    ("client.get_cluster_nodes()", "getClusterNodes", BRACKET),
    ("client.get_config_hash_prefix()", "getRecentValidatorConfigHash", PLAIN),
    ("client.get_connected_full_nodes()", "getConnectedFullNodes", BRACKET),
    ("client.get_connected_validators()", "getConnectedValidators", BRACKET),
    ("client.get_stake_account(pk(KEY))", "getStakeAccount", BRACKET),
    ("client.get_token_account_balance(pk(KEY))", "getTokenAccountBalance", BRACKET),
    ("client.get_validator_accounts()", "getValidatorAccounts", BRACKET),
    ("client.get_validator_health()", "getValidatorHealth", BRACKET),
    ("client.get_transactions()", "getTransactions", BRACKET),
    ("client.get_workflow_lineage(Namespace(signature=SIGNATURE))", "getWorkflowLineage", BRACKET),
    ("client.get_secret_sharing_pubkey()", "getSecretSharingPubkey", PREFIXED),
    ("client.get_qiv_requests(pk(KEY), None)", "getQivRequests", BRACKET),
    ("client.get_qiv_missed_duties(pk(KEY), 'n')", "getQivMissedDuties", BRACKET),
    ("client.send_admin_transaction('{\"newEpoch\": 2, \"validators\": []}')", "submitEpochChange", BRACKET),
    ("client.send_and_confirm_transaction([1])", "sendTransaction", BRACKET),
    ("client.confirm_transaction(SIGNATURE)", "getTransaction", BRACKET),
    ("client.request_airdrop_and_confirm(pk(KEY), 5)", "requestAirdrop", BRACKET),
    ("tavro.airdrop_tvr(client, pk(KEY), 0.5)", "requestAirdrop", PLAIN),
]

# The confirmation loop takes every failed status request as "not yet" and
# gives up after its tenth.
CONFIRM_TIMEOUT = f"Transaction confirmation timed out after 10 attempts: {SIGNATURE}"

# name -> (scripted reply, the client error's message or None for a Network
# error whose text is the HTTP client's)
FAULTS = {
    "json-rpc error": ({"error": {"code": -32000, "message": "node says no", "data": {"retry": True}}},
                       'node says no (data: {"retry":true})'),
    "status with text": ({"status": 503, "body": "overloaded"}, "overloaded"),
    "status with JSON": ({"status": 500, "body": '{"error": {"code": 7, "message": "busy"}}'}, "busy"),
    "damaged body": ({"body": '{"jsonrpc": "2.0", "result": '}, None),
    "non-JSON body": ({"body": "<html>gateway</html>"}, None),
}

NETWORK_TEXT = re.compile(r"Network error: .+")


def expect(form, message, text):
    """Checks `text` against `form`; `message` None stands for any Network error."""
    if message is not None:
        bracket, plain = f"[Network:2003] {message}", f"RPC error: {message}"
    else:
        match = re.fullmatch(r"(?:TavroException: )?(?:\[Internal:9001\] )?(Network error: .+)", text, re.S)
        assert match, text
        bracket, plain = f"[Internal:9001] {match[1]}", match[1]
    assert text == {BRACKET: bracket, PLAIN: plain, PREFIXED: f"TavroException: {bracket}"}[form]


def call_ids(calls):
    return [expression.split("(")[0].split(".")[-1] for expression, _, _ in calls]


@pytest.mark.parametrize("fault", list(FAULTS))
@pytest.mark.parametrize("expression, method, form", CALLS, ids=call_ids(CALLS))
def test_node_faults(remote, node, expression, method, form, fault):
    reply, message = FAULTS[fault]
    node.control("script", method=method, reply=reply, count=None)
    with pytest.raises(Raised) as raised:
        remote.evaluate(expression, KEY=KEY, SIGNATURE=SIGNATURE, HASH=HASH)
    error = raised.value
    assert error.type_name == "TavroException" and error.attributes == {}
    received = [r["method"] for r in node.control("requests")]
    if expression.startswith("client.confirm_transaction"):
        assert error.text == f"[Network:2003] {CONFIRM_TIMEOUT}"
        assert received == ["getTransaction"] * 10
    else:
        expect(form, message, error.text)
        assert received == [method]


@pytest.fixture(scope="module")
def refused_url():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return f"http://127.0.0.1:{probe.getsockname()[1]}"


@pytest.mark.parametrize("expression, method, form", CALLS, ids=call_ids(CALLS))
def test_refused_connection(remote_process, refused_url, expression, method, form):
    remote_process.execute("client = tavro.PyHttpRpcClient(url)", url=refused_url)
    with pytest.raises(Raised) as raised:
        remote_process.evaluate(expression, KEY=KEY, SIGNATURE=SIGNATURE, HASH=HASH)
    if expression.startswith("client.confirm_transaction"):
        assert raised.value.text == f"[Network:2003] {CONFIRM_TIMEOUT}"
    else:
        expect(form, None, raised.value.text)


def test_a_timeout_word_in_the_node_message_gives_the_retryable_code(remote, node):
    node.control("script", method="getBalance", count=1,
                 reply={"error": {"code": -32000, "message": "upstream timeout"}})
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_balance(pk(KEY))", KEY=KEY)
    assert raised.value.text == "[Network:2001] upstream timeout"


def test_a_dropped_connection_is_a_network_error(remote, node):
    node.control("script", method="getTransactionCount", count=None, reply={"drop": True})
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_transaction_count()")
    expect(BRACKET, None, raised.value.text)


def test_a_slow_node_is_waited_for(remote, node):
    node.control("script", method="getBlockHeight", count=1, reply={"result": 42, "delay_ms": 300})
    assert remote.evaluate("client.get_block_height()") == 42


def test_the_client_stays_usable_after_a_failure(remote, node):
    node.control("script", method="getHealth", count=1, reply={"status": 502, "body": "bad gateway"})
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_health()")
    assert raised.value.text == "RPC error: bad gateway"
    assert remote.evaluate("client.get_health()") == '"ok"'
