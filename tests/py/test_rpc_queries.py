"""The account, block and cluster queries of PyHttpRpcClient against the
local ledger node: the request the node received and the Python result
(types, keys in writer order, None where a value is absent). Every call runs
in a child process under a time limit (remote_client.py)."""

import base58
import pytest
from nacl.signing import SigningKey

import ristretto255
from ledger.state import rent_exempt_minimum
from remote_client import Raised
from test_keyring_crypto import open_threshold_payload

SYSTEM_PROGRAM = "11111111111111111111111111111111"
ACCOUNT_KEYS = ["nubrel", "owner", "data", "executable", "rentEpoch", "space"]


def new_key():
    return base58.b58encode(bytes(SigningKey.generate().verify_key)).decode()


def key_bytes(text):
    return list(base58.b58decode(text))


def requests_of(node, method):
    return [(r["method"], r["params"]) for r in node.control("requests") if r["method"] == method] \
        if method else [(r["method"], r["params"]) for r in node.control("requests")]


def only_request(node, method):
    """The params of the one request received, which must be of `method`."""
    received = requests_of(node, None)
    assert [m for m, _ in received] == [method]
    return received[0][1]


# (expression, JSON-RPC method, params, result) for queries whose answer does
# not depend on the ledger's history.
FIXED_QUERIES = [
    ("client.get_health()", "getHealth", [{"version": 0}], '"ok"'),
    ("client.get_validator_health()", "getValidatorHealth", [{"version": 0}], {"status": "healthy"}),
    ("client.get_config_hash_prefix()", "getRecentValidatorConfigHash", [{"version": 0}], 0x0BADC0FFEE0DD1),
    ("client.get_minimum_balance_for_rent_exemption(100)", "getMinimumBalanceForRentExemption",
     [{"version": 0, "data_length": 100}], rent_exempt_minimum(100)),
    ("client.get_connected_validators()", "getConnectedValidators", [{"version": 0}], [0, 1]),
    ("client.get_fee_for_message('not a message')", "getFeeForMessage",
     [{"version": 0, "message": "not a message"}], {"value": None}),
]


@pytest.mark.parametrize("expression, method, params, result", FIXED_QUERIES)
def test_fixed_queries(remote, node, expression, method, params, result):
    answer = remote.evaluate(expression)
    assert answer == result and type(answer) is type(result)
    if isinstance(result, dict):
        assert list(answer) == list(result)
    assert only_request(node, method) == params


def test_balance_and_account_info(remote, node):
    funded, empty = new_key(), new_key()
    node.control("fund", pubkey=funded, amount=12345)

    assert remote.evaluate("client.get_balance(pk(k))", k=funded) == 12345
    assert only_request(node, "getBalance") == [{"version": 0, "address": funded}]
    node.control("clear_requests")
    assert remote.evaluate("client.get_balance(pk(k))", k=empty) == 0

    info = remote.evaluate("client.get_account_info(pk(k))", k=funded)
    assert list(info) == ["nubrel", "owner", "executable", "rent_epoch", "data", "space"]
    assert info == {"nubrel": 12345, "owner": SYSTEM_PROGRAM, "executable": False, "rent_epoch": 0,
                    "data": ["", "base64"], "space": 0}
    assert requests_of(node, "getAccountInfo")[0][1][0]["address"] == funded


def test_account_info_of_a_missing_account_is_the_bracket_form(remote):
    key = new_key()
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_account_info(pk(k))", k=key)
    # The code follows the words of the message, whose Base58 part is random.
    code = next((c for words, c in ((("timeout", "connection"), 2001), (("method",), 2002), (("rate",), 2004))
                 if any(w in f"Account does not exist: {key}" for w in words)), 2003)
    assert raised.value.text == f"[Network:{code}] Account does not exist: {key}"
    assert raised.value.attributes == {}


def test_multiple_accounts_keep_their_order_and_none_for_missing(remote, node):
    funded, empty = new_key(), new_key()
    node.control("fund", pubkey=funded, amount=7)
    accounts = remote.evaluate("client.get_multiple_accounts([pk(a), pk(b), pk(a)])", a=funded, b=empty)
    assert only_request(node, "getMultipleAccounts")[0]["addresses"] == [funded, empty, funded]
    assert accounts[1] is None and accounts[0] == accounts[2]
    assert list(accounts[0]) == ACCOUNT_KEYS
    assert accounts[0] == {"nubrel": 7, "owner": [0] * 32, "data": ["", "base64"], "executable": False,
                           "rentEpoch": 0, "space": 0}

    node.control("clear_requests")
    assert remote.evaluate("client.get_multiple_accounts(())") == []
    assert only_request(node, "getMultipleAccounts")[0]["addresses"] == []


def test_accounts_by_owner_is_a_list_of_two(remote, node):
    funded = new_key()
    node.control("fund", pubkey=funded, amount=99)
    accounts, pagination = answer = remote.evaluate("client.get_accounts_by_owner(pk(o))", o=SYSTEM_PROGRAM)
    assert type(answer) is list and len(answer) == 2
    assert only_request(node, "getAccountsByOwner")[0]["owner"] == SYSTEM_PROGRAM
    mine = [entry for entry in accounts if entry["pubkey"] == key_bytes(funded)]
    assert len(mine) == 1 and list(mine[0]) == ["pubkey", "account"]
    assert list(mine[0]["account"]) == ACCOUNT_KEYS and mine[0]["account"]["nubrel"] == 99
    assert pagination == {"hasMore": False, "nextCursor": None}

    node.control("script", method="getAccountsByOwner", count=1,
                 reply={"result": {"context": {"slot": 1}, "value": []}})
    assert remote.evaluate("client.get_accounts_by_owner(pk(o))", o=funded) == [[], None]


def test_all_accounts_name_each_account_by_its_text(remote, node):
    funded = new_key()
    node.control("fund", pubkey=funded, amount=5)
    entries = remote.evaluate("client.get_all_accounts()")
    mine = [entry for entry in entries if entry["pubkey"] == funded]
    assert len(mine) == 1 and list(mine[0]) == ["pubkey", "account"]
    assert mine[0]["account"]["owner"] == [0] * 32
    assert "config" not in only_request(node, "getAllAccounts")[0]


def test_token_balance_and_the_missing_stake_account(remote, node):
    address = new_key()
    node.control("token_account", pubkey=address, amount="1500", decimals=3)
    balance = remote.evaluate("client.get_token_account_balance(pk(a))", a=address)
    assert list(balance) == ["amount", "decimals", "uiAmountString"]
    assert balance["amount"] == "1500" and balance["decimals"] == 3
    assert only_request(node, "getTokenAccountBalance")[0]["address"] == address

    # The node holds no stake account: the record is absent, and the method
    # raises the dict guard's text rather than returning None.
    node.control("clear_requests")
    with pytest.raises(Raised) as raised:
        remote.evaluate("client.get_stake_account(pk(a))", a=address)
    assert raised.value.type_name == "TavroException"
    assert raised.value.text == "Expected a dict from the result's serialization"
    assert only_request(node, "getStakeAccount")[0]["pubkey"] == address


def test_block_heights_and_ranges(remote, node):
    height = remote.evaluate("client.get_block_height()")
    assert remote.evaluate("client.get_block_height_with_config(None)") == height
    assert remote.evaluate("client.get_block_height_with_config(0)") == height
    first, second, third = [params for _, params in requests_of(node, "getBlockHeight")]
    assert first == second and third[0]["minContextSlot"] == 0

    assert remote.evaluate("client.get_blocks(0, None)") == list(range(height + 1))
    assert remote.evaluate("client.get_blocks(0, 0)") == [0]
    assert [params[0]["endSlot"] for _, params in requests_of(node, "getBlocks")] == [None, 0]
    assert remote.evaluate("client.get_transaction_count()") == remote.evaluate("client.get_epoch_info()")[
        "transactionCount"]
    assert requests_of(node, "getTransactionCount")[0][1] == [{"version": 0}]


def test_epoch_info_and_cluster(remote, node):
    epoch = remote.evaluate("client.get_epoch_info()")
    assert list(epoch) == ["epoch", "slotIndex", "slotsInEpoch", "absoluteSlot", "blockHeight", "transactionCount"]
    assert all(type(value) is int for value in epoch.values())
    assert requests_of(node, "getEpochInfo")[0][1] == [{"version": 0, "config": {"minContextSlot": None}}]

    nodes = remote.evaluate("client.get_cluster_nodes()")
    assert len(nodes) == 2
    assert list(nodes[0]) == ["stake", "address", "hostname", "authorityPubkey", "protocolPubkey",
                              "networkPubkey", "lastCommittedRound"]
    assert nodes[0]["hostname"] == "validator-0" and type(nodes[0]["authorityPubkey"]) is str
    assert requests_of(node, "getClusterNodes")[0][1] == [None]

    validators = remote.evaluate("client.get_validator_accounts()")
    assert list(validators[0]) == ["commission", "pubkey", "signingKey", "withdrawalKey", "stake", "address",
                                   "subdagSyncAddress"]
    assert requests_of(node, "getValidatorAccounts")[0][1] == [{"version": 0, "use_frozen": False}]

    full_nodes = remote.evaluate("client.get_connected_full_nodes()")
    assert [list(entry) for entry in full_nodes] == [["publicKey", "connectedMs"]]
    assert type(full_nodes[0]["publicKey"]) is str
    assert requests_of(node, "getConnectedFullNodes")[0][1] == [{"version": 0}]


def test_blockhash_validity_from_the_latest_block(remote, node):
    block = remote.evaluate("client.get_block(client.get_block_height())")
    assert list(block) == ["blockhash", "blockHeight", "blockTime", "transactions", "signatures"]
    assert block["signatures"] is None and type(block["transactions"]) is list
    assert requests_of(node, "getBlock")[0][1][0]["config"] == {"transactionDetails": "full"}
    assert remote.evaluate("client.is_blockhash_valid(blockhash(h))", h=block["blockhash"]) is True
    assert requests_of(node, "isBlockhashValid")[0][1] == [{"version": 0, "blockhash": block["blockhash"]}]
    assert remote.evaluate("client.is_blockhash_valid(blockhash(h))", h=base58.b58encode(bytes(32)).decode()) \
        is False


@pytest.mark.parametrize("reply, expression, result", [
    # Counts above the signed 64-bit range stay positive.
    ({"context": {"slot": 1}, "value": 2**64 - 1}, "client.get_balance(pk(k))", 2**64 - 1),
    ([2**64 - 1, 2**63], "client.get_blocks(0, None)", [2**64 - 1, 2**63]),
    # The health text in its quoted form: quote, backslash, controls and
    # combining marks escaped; the single quote copied.
    ('o"k\\\n\t\x01\u0301\'', "client.get_health()", '"o\\"k\\\\\\n\\t\\u{1}\\u{301}\'"'),
    ({"context": {"slot": 1}, "value": 5000}, "client.get_fee_for_message('x')", {"value": 5000}),
])
def test_scripted_results(remote, node, reply, expression, result):
    method = {"get_balance": "getBalance", "get_blocks": "getBlocks", "get_health": "getHealth",
              "get_fee_for_message": "getFeeForMessage"}[expression.split("(")[0].removeprefix("client.")]
    node.control("script", method=method, count=1, reply={"result": reply})
    assert remote.evaluate(expression, k=new_key()) == result


def test_threshold_encryption_to_the_key_the_node_hands_out(remote, node):
    creator = new_key()
    key = remote.evaluate("client.get_secret_sharing_pubkey()")
    assert only_request(node, "getSecretSharingPubkey") == [None]
    secret = node.control("threshold_secret")
    assert bytes.fromhex(key.public_key) == ristretto255.base_mult(int.from_bytes(bytes.fromhex(secret), "little"))
    payload = remote.evaluate("tavro.encrypt_secret('my api token', pk(c), client.get_secret_sharing_pubkey())",
                              c=creator)
    assert payload[1:9] == key.epoch.to_bytes(8, "little")
    assert open_threshold_payload(payload, int.from_bytes(bytes.fromhex(secret), "little")) == b"my api token"


def test_a_waiting_call_holds_the_interpreter_lock(remote, node):
    node.control("script", method="getBlockHeight", count=1, reply={"result": 9, "delay_ms": 400})
    remote.execute(
        "import threading, time\n"
        "ticks, done = [], threading.Event()\n"
        "def tick():\n"
        "    while not done.is_set():\n"
        "        ticks.append(time.monotonic())\n"
        "        time.sleep(0.005)\n"
        "ticker = threading.Thread(target=tick)\n"
        "ticker.start()\n"
        "time.sleep(0.05)\n"
        "start = time.monotonic()\n"
        "height = client.get_block_height()\n"
        "end = time.monotonic()\n"
        "done.set()\n"
        "ticker.join()\n")
    assert remote.evaluate("height") == 9
    assert remote.evaluate("end - start") >= 0.4
    # The other thread ran before and after the call, never during it.
    assert remote.evaluate("[t for t in ticks if start + 0.05 < t < end - 0.05]") == []
    assert remote.evaluate("len([t for t in ticks if t < start])") > 0


@pytest.mark.parametrize("expression, type_name", [
    ("client.get_multiple_accounts([pk(k), k])", "TypeError"),
    ("client.get_blocks(-1, None)", "OverflowError"),
    ("client.get_block_height_with_config(-1)", "OverflowError"),
    ("client.get_balance(k)", "TypeError"),
])
def test_argument_failures_send_nothing(remote, node, expression, type_name):
    with pytest.raises(Raised) as raised:
        remote.evaluate(expression, k=new_key())
    assert raised.value.type_name == type_name
    assert node.control("requests") == []
