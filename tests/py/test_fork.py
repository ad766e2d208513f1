"""A PyHttpRpcClient across os.fork() and in a pool of forked workers, against
the local ledger node. A child has none of its parent's runtime threads, so
its client must start a transport of its own there, and leave the parent's
connections to the parent.

Each case is a script in a fresh interpreter whose every process is killed
when its time is up (child_script.run_script): a call that hangs in a child
holds the interpreter lock and cannot be interrupted."""

import json
import os
import urllib.request

import base58

from child_script import run_script


def funded_keys(node, amounts):
    keys = [base58.b58encode(os.urandom(32)).decode() for _ in amounts]
    for key, amount in zip(keys, amounts):
        node.control("fund", pubkey=key, amount=amount)
    return keys


def block_height(node):
    """The node's block height, asked without the module."""
    body = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "getBlockHeight", "params": [{}]}).encode()
    request = urllib.request.Request(node.url, data=body, headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=20) as reply:
        return json.loads(reply.read())["result"]


# argv: url, keys (JSON), whether the parent calls before it forks. The
# child calls with one client used by the parent (if it called) and one made
# before the fork and never used, then drops both; the parent calls while
# the child runs and after it has ended.
FORK = """
import json, os, sys
import _tavro_py_cdk as tavro
url, keys, parent_calls_first = sys.argv[1], json.loads(sys.argv[2]), sys.argv[3] == "yes"
keys = [tavro.PyPublicKey.from_string(key) for key in keys]
client = tavro.PyHttpRpcClient(url)
unused = tavro.PyHttpRpcClient(url)
answers = {}
if parent_calls_first:
    answers["parent before"] = [client.get_balance(key) for key in keys]
reader, writer = os.pipe()
child = os.fork()
if child == 0:
    os.close(reader)
    try:
        seen = {"client": [client.get_balance(key) for key in keys] + [client.get_block_height()],
                "unused": [unused.get_balance(key) for key in keys]}
        del client, unused
    except BaseException as error:
        seen = {"error": repr(error)}
    os.write(writer, json.dumps(seen).encode())
    os._exit(0)
os.close(writer)
answers["parent during"] = [client.get_balance(key) for key in reversed(keys)]
with os.fdopen(reader, "rb") as pipe:
    answers["child"] = json.loads(pipe.read())
answers["child status"] = os.waitstatus_to_exitcode(os.waitpid(child, 0)[1])
answers["parent after"] = [client.get_balance(key) for key in keys] + [client.get_block_height()]
answers["unused in parent"] = [unused.get_balance(key) for key in keys]
print(json.dumps(answers))
"""


def check_fork(node, parent_calls_first):
    amounts = [1111, 2222, 3333]
    keys = funded_keys(node, amounts)
    height = block_height(node)
    answers = run_script(FORK, node.url, json.dumps(keys), "yes" if parent_calls_first else "no")
    expected = {
        "parent during": amounts[::-1],
        "child": {"client": amounts + [height], "unused": amounts},
        "child status": 0,
        "parent after": amounts + [height],
        "unused in parent": amounts,
    }
    if parent_calls_first:
        expected["parent before"] = amounts
    assert answers == expected


def test_a_client_used_before_fork_works_in_the_child_and_the_parent(node):
    check_fork(node, parent_calls_first=True)


def test_a_client_never_used_before_fork_works_in_the_child_and_the_parent(node):
    check_fork(node, parent_calls_first=False)


# argv: url, keys (JSON). Four workers started by fork call through one
# module-level client, which the parent used before and uses after.
POOL = """
import json, multiprocessing, sys
import _tavro_py_cdk as tavro
client = tavro.PyHttpRpcClient(sys.argv[1])

def balance(key):
    return client.get_balance(tavro.PyPublicKey.from_string(key))

if __name__ == "__main__":
    keys = json.loads(sys.argv[2])
    answers = {"parent before": balance(keys[0])}
    with multiprocessing.get_context("fork").Pool(4) as pool:
        answers["pool"] = pool.map(balance, keys, chunksize=1)
    answers["parent after"] = [balance(key) for key in keys]
    print(json.dumps(answers))
"""


def test_a_fork_started_pool_calls_through_a_module_level_client(node):
    amounts = [500 + 17 * i for i in range(12)]
    keys = funded_keys(node, amounts)
    answers = run_script(POOL, node.url, json.dumps(keys))
    assert answers == {"parent before": amounts[0], "pool": amounts, "parent after": amounts}
