"""When the shared runtime starts and how many workers it has: nothing runs
until the first blocking call, which starts one worker per processor, or as
many as TAVRO_WORKER_THREADS says; a setting that is no count fails that call,
and the next call tries again. Each case runs in a fresh interpreter, since a
process has one runtime for its life."""

import os

import pytest

from child_script import run_script

# Threads of the process (the interpreter's own included) at each step.
THREADS_AT_EACH_STEP = """
import json, os, sys
def threads():
    return len(os.listdir("/proc/self/task"))
counts = {"start": threads()}
import _tavro_py_cdk as tavro
counts["imported"] = threads()
clients = [tavro.PyHttpRpcClient(sys.argv[1]) for _ in range(3)]
counts["clients made"] = threads()
height = clients[0].get_block_height()
counts["first call"] = threads()
assert clients[1].get_block_height() == clients[2].get_block_height() == height
counts["more calls"] = threads()
print(json.dumps(counts))
"""


@pytest.mark.parametrize("setting, workers", [
    (None, len(os.sched_getaffinity(0))),
    ("1", 1),
    ("2", 2),
    ("3", 3),
])
def test_the_first_blocking_call_starts_the_workers(node, setting, workers):
    counts = run_script(THREADS_AT_EACH_STEP, node.url, env={"TAVRO_WORKER_THREADS": setting})
    start = counts["start"]
    assert counts == {"start": start, "imported": start, "clients made": start,
                      "first call": start + workers, "more calls": start + workers}


# For each setting: the first call's exception, the threads it left, and
# then the same for a second call (each call tries again).
BAD_SETTINGS = """
import json, os, sys
def threads():
    return len(os.listdir("/proc/self/task"))
import _tavro_py_cdk as tavro
start = threads()
outcomes = []
for setting in json.loads(sys.argv[2]):
    os.environ["TAVRO_WORKER_THREADS"] = setting
    client = tavro.PyHttpRpcClient(sys.argv[1])
    tries = []
    for _ in range(2):
        try:
            client.get_block_height()
            tries.append(None)
        except BaseException as error:
            tries.append([type(error).__module__, type(error).__name__, isinstance(error, Exception),
                          str(error), threads() - start])
    outcomes.append(tries)
os.environ["TAVRO_WORKER_THREADS"] = "2"
height = tavro.PyHttpRpcClient(sys.argv[1]).get_block_height()
print(json.dumps({"outcomes": outcomes, "then": [type(height).__name__, threads() - start]}))
"""

NOT_A_COUNT = ["", "0", "-1", "abc", "2x", "+2", " 2", "1.5", "18446744073709551616",
               "99999999999999999999999999", "\u0663"]


def test_a_setting_that_is_no_count_fails_each_call_until_it_is_mended(node):
    import json

    answer = run_script(BAD_SETTINGS, node.url, json.dumps(NOT_A_COUNT))
    for setting, tries in zip(NOT_A_COUNT, answer["outcomes"], strict=True):
        text = ("Failed to create shared runtime: TAVRO_WORKER_THREADS must be a whole number "
                f'of at least 1, not "{setting}"')
        # The binding layer's panic exception, which `except Exception` does not catch.
        assert tries == [["_tavro_py_cdk", "PanicException", False, text, 0]] * 2, setting
    assert answer["then"] == ["int", 2]
