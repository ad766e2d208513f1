"""PyHttpRpcClient as a class: its table of methods with their docstrings and
text signatures, the constructor's url rule, and the argument conversions
that fail before anything is sent. Calls here never reach a node: those
that get past their arguments meet a closed port, which refuses at once."""

import socket
import weakref
import types

import pytest

import _tavro_py_cdk as tavro
from _tavro_py_cdk import PyHttpRpcClient, PyPublicKey, TavroException

# name -> (parameters, docstring), in class-dictionary order.
METHODS = {
    "get_balance": ("pubkey", "Get account balance"),
    "send_transaction": ("transaction", "Send a transaction"),
    "get_account_info": ("pubkey", "Get account info"),
    "get_block_height": ("", "Get current block height from the blockchain.\n\n"
                             "The block height is a measure of blockchain progress, representing the number\n"
                             "of blocks that have been produced since genesis.\n\n"
                             "# Returns\n\n"
                             "The current finalized block height as a u64."),
    "get_transaction_count": ("", "Get transaction count"),
    "request_airdrop": ("pubkey, amount", "Request airdrop (testnet/devnet only)"),
    "get_minimum_balance_for_rent_exemption": ("size", "Get minimum balance for rent exemption"),
    "get_transaction": ("signature", "Get transaction information"),
    "get_signature_statuses": ("signatures", "Get signature statuses (takes a list of signature strings)"),
    "get_subscription": ("subscriber, nonce", "Get subscription for a subscriber and nonce"),
    "get_triggered_transactions": ("subscription_account, limit", "Get triggered transactions"),
    "get_epoch_info": ("", "Get epoch information"),
    "is_blockhash_valid": ("blockhash", "Check if blockhash is valid"),
    "get_health": ("", "Get health status"),
    "get_block_height_with_config": ("min_context_slot",
                                     "Get block height with optional min context slot configuration."),
    "get_signatures_for_address": ("address", "Get signatures for an address."),
    "get_fee_for_message": ("message", "Get the fee for a given message (base58-encoded)."),
    "get_multiple_accounts": ("pubkeys", "Get info for multiple accounts in a single call."),
    "get_accounts_by_owner": ("owner", "Get all accounts owned by a program."),
    "get_all_accounts": ("", "Get all accounts on chain with optional config."),
    "get_block": ("block_height", "Get a block by height."),
    "get_blocks": ("start_height, end_height", "Get block heights in a range."),
    "get_cluster_nodes": ("", "Get cluster node information."),
    "get_config_hash_prefix": ("", "Get the config hash prefix."),
    "get_connected_full_nodes": ("", "Get connected full nodes."),
    "get_connected_validators": ("", "Get connected validators (returns list of validator IDs)."),
    "get_stake_account": ("pubkey", "Get stake account info."),
    "get_token_account_balance": ("pubkey", "Get token account balance."),
    "get_validator_accounts": ("", "Get validator accounts."),
    "get_validator_health": ("", "Get validator health info."),
    "get_transactions": ("", "Get recent transactions."),
    "get_workflow_lineage": ("request",
                             "Get workflow lineage \u2014 accepts a GetWorkflowLineageRequest Python object."),
    "get_secret_sharing_pubkey": ("", "Get the active threshold public key used for secret sharing.\n\n"
                                      "Returns a `SecretSharingPubkey` carrying both the compressed Ristretto\n"
                                      "key and its epoch. Pass the result directly to `encrypt_secret()`."),
    "get_qiv_requests": ("creator, nonce", "Get QIV requests for a creator."),
    "get_qiv_missed_duties": ("creator, nonce", "Get QIV missed duties."),
    "send_admin_transaction": ("request_json", "Send an admin/epoch-change transaction."),
    "send_and_confirm_transaction": ("transaction", "Send a transaction and wait for confirmation."),
    "confirm_transaction": ("signature", "Confirm a transaction by signature string."),
    "request_airdrop_and_confirm": ("pubkey, amount", "Request airdrop and wait for confirmation."),
}

KEY = PyPublicKey(bytes(range(32)))


@pytest.fixture(scope="module")
def refusing_client():
    """A client of a loopback port on which nothing listens."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    return PyHttpRpcClient(f"http://127.0.0.1:{port}")


def test_class_face():
    cls = PyHttpRpcClient
    assert cls.__doc__ == "Python-compatible wrapper for HttpRpcClient"
    assert cls.__text_signature__ == "(url)"
    assert cls.__bases__ == (object,)
    for slot in ("__repr__", "__eq__", "__hash__", "__str__"):
        assert getattr(cls, slot) is getattr(object, slot), slot
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    client = cls("http://127.0.0.1:1")
    with pytest.raises(AttributeError):
        client.extra = 1
    with pytest.raises(TypeError):
        weakref.ref(client)


def test_methods_in_order_with_docs_and_signatures():
    defined = [name for name in vars(PyHttpRpcClient) if not name.startswith("__")]
    assert defined == list(METHODS)
    for name, (parameters, doc) in METHODS.items():
        method = getattr(PyHttpRpcClient, name)
        assert method.__doc__ == doc, name
        assert method.__text_signature__ == ("($self, " + parameters + ")" if parameters else "($self)"), name


def test_airdrop_tvr_face():
    assert tavro.airdrop_tvr.__doc__ == "Request airdrop with amount in TVR"
    assert tavro.airdrop_tvr.__text_signature__ == "(client, pubkey, tvr_amount)"


@pytest.mark.parametrize("url", [
    "http://invalid.example",
    "http://node.example/invalid",
    "http://example.com/badger",
    "http://bad",
    "invalidbad",
])
def test_urls_naming_themselves_invalid_or_bad_are_refused(url):
    with pytest.raises(TavroException) as raised:
        PyHttpRpcClient(url)
    error = raised.value
    assert (error.code, error.message, error.category) == (2004, f"Invalid RPC URL: {url}", "Unknown")
    assert str(error) == f"Invalid RPC URL: {url}"


@pytest.mark.parametrize("url, shown", [
    ("http://user:secret@bad.example.org", "http://user:***@bad.example.org"),
    ("user:se/cret@invalid.example:80/x", "user:***@invalid.example:80/x"),
    ("http://user:p@ss:w/rd@[::1]:8899/bad", "http://user:***@[::1]:8899/bad"),
    ("http://user@bad.example.org", "http://user@bad.example.org"),
])
def test_refused_urls_are_shown_with_the_password_hidden(url, shown):
    with pytest.raises(TavroException) as raised:
        PyHttpRpcClient(url)
    error = raised.value
    assert (error.code, error.message) == (2004, f"Invalid RPC URL: {shown}")
    assert str(error) == f"Invalid RPC URL: {shown}"


@pytest.mark.parametrize("url", ["", "not a url at all", "http://INVALID.example", "http://Bad.example",
                                 "http://example.com/BAD", "http://127.0.0.1:8899"])
def test_other_urls_are_taken_unchecked(url):
    assert type(PyHttpRpcClient(url)) is PyHttpRpcClient
    assert type(PyHttpRpcClient(url=url)) is PyHttpRpcClient


@pytest.mark.parametrize("args, kwargs", [((), {}), ((8899,), {}), ((b"http://x",), {}),
                                          (("a", "b"), {}), ((), {"address": "http://x"})])
def test_constructor_argument_errors(args, kwargs):
    with pytest.raises(TypeError):
        PyHttpRpcClient(*args, **kwargs)


def test_a_url_that_is_no_url_fails_the_first_call_in_the_bracket_form():
    with pytest.raises(TavroException) as raised:
        PyHttpRpcClient("").get_block_height()
    assert str(raised.value).startswith("[Internal:9001] Network error: ")


# (call, exception type, text or None, note naming the parameter or None)
ARGUMENT_ERRORS = [
    (lambda c: c.get_block_height(1), TypeError, None, None),
    (lambda c: c.get_balance(pubkey=KEY, extra=1), TypeError, None, None),
    (lambda c: c.get_balance(), TypeError, None, None),
    (lambda c: c.get_balance(KEY, pubkey=KEY), TypeError, None, None),
    (lambda c: c.get_balance("11111111111111111111111111111111"), TypeError, None, "pubkey"),
    (lambda c: c.get_transaction(KEY), TypeError, None, "signature"),
    (lambda c: c.is_blockhash_valid(KEY), TypeError, None, "blockhash"),
    (lambda c: c.send_transaction("0102"), TypeError, "'str' object cannot be extracted as a sequence",
     "transaction"),
    (lambda c: c.send_transaction([1, 256]), OverflowError, None, "transaction"),
    (lambda c: c.send_and_confirm_transaction(None), TypeError, None, "transaction"),
    (lambda c: c.request_airdrop(KEY, -1), OverflowError, None, "amount"),
    (lambda c: c.request_airdrop(KEY, 2**64), OverflowError, None, "amount"),
    (lambda c: c.request_airdrop(KEY, 1.0), TypeError, None, "amount"),
    (lambda c: c.request_airdrop_and_confirm(KEY, -5), OverflowError, None, "amount"),
    (lambda c: c.get_blocks(10), TypeError, None, None),
    (lambda c: c.get_blocks(-1, None), OverflowError, None, "start_height"),
    (lambda c: c.get_blocks(1, -1), OverflowError, None, "end_height"),
    (lambda c: c.get_block(2**64), OverflowError, None, "block_height"),
    (lambda c: c.get_block_height_with_config("1"), TypeError, None, "min_context_slot"),
    (lambda c: c.get_minimum_balance_for_rent_exemption(-1), OverflowError, None, "size"),
    (lambda c: c.get_multiple_accounts("abc"), TypeError, "'str' object cannot be extracted as a sequence",
     "pubkeys"),
    (lambda c: c.get_multiple_accounts([KEY, "abc"]), TypeError, None, "pubkeys"),
    (lambda c: c.get_signature_statuses("abc"), TypeError, "'str' object cannot be extracted as a sequence",
     "signatures"),
    (lambda c: c.get_signature_statuses([b"abc"]), TypeError, None, "signatures"),
    (lambda c: c.get_subscription(KEY, None), TypeError, None, "nonce"),
    (lambda c: c.get_qiv_missed_duties(KEY, None), TypeError, None, "nonce"),
    (lambda c: c.get_qiv_requests(KEY, 5), TypeError, None, "nonce"),
    (lambda c: c.get_triggered_transactions(KEY, 2**32), OverflowError, None, "limit"),
    (lambda c: c.get_triggered_transactions(KEY, -1), OverflowError, None, "limit"),
    (lambda c: c.get_fee_for_message(b"abc"), TypeError, None, "message"),
    (lambda c: c.send_admin_transaction({"newEpoch": 1}), TypeError, None, "request_json"),
    (lambda c: c.confirm_transaction(None), TypeError, None, "signature"),
    (lambda c: tavro.airdrop_tvr(c, KEY, "1.0"), TypeError, None, "tvr_amount"),
    (lambda c: tavro.airdrop_tvr("client", KEY, 1.0), TypeError, None, "client"),
    (lambda c: tavro.airdrop_tvr(c, "key", 1.0), TypeError, None, "pubkey"),
]


@pytest.mark.parametrize("call, exception, text, parameter", ARGUMENT_ERRORS)
def test_argument_errors(refusing_client, call, exception, text, parameter):
    with pytest.raises(exception) as raised:
        call(refusing_client)
    if text is not None:
        assert str(raised.value) == f"argument '{parameter}': {text}"
    if parameter is not None:
        assert f"while processing '{parameter}'" in getattr(raised.value, "__notes__", [])


# Checks made in the Python layer itself, before anything is sent.
LOCAL_MESSAGES = [
    (lambda c: c.get_signature_statuses(["0" * 88]),
     "Invalid signature format: failed to decode string to signature"),
    (lambda c: c.get_signature_statuses(["abc"]),
     "Invalid signature format: string decoded to wrong size for signature"),
    (lambda c: c.get_signature_statuses(["1" * 89]),
     "Invalid signature format: string decoded to wrong size for signature"),
    (lambda c: c.send_admin_transaction("{"), None),
]


@pytest.mark.parametrize("call, text", LOCAL_MESSAGES)
def test_local_messages(refusing_client, call, text):
    with pytest.raises(TavroException) as raised:
        call(refusing_client)
    assert not hasattr(raised.value, "code")
    if text is not None:
        assert str(raised.value) == text
    else:
        assert str(raised.value).startswith("Invalid JSON: ")


@pytest.mark.parametrize("request_object, exception", [
    (object(), AttributeError),
    (types.SimpleNamespace(max_depth=1), AttributeError),
    (types.SimpleNamespace(signature=5), TypeError),
    (types.SimpleNamespace(signature=b"abc"), TypeError),
])
def test_workflow_lineage_needs_a_text_signature_attribute(refusing_client, request_object, exception):
    with pytest.raises(exception) as raised:
        refusing_client.get_workflow_lineage(request_object)
    assert not getattr(raised.value, "__notes__", [])


def test_airdrop_tvr_refused_connection_is_the_plain_form(refusing_client):
    with pytest.raises(TavroException) as raised:
        tavro.airdrop_tvr(refusing_client, KEY, 1.0)
    assert str(raised.value).startswith("Network error: ")
