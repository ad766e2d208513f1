"""Keyring folders holding files no provider wrote: a FIFO, a folder and a link
to /dev/zero under keyring names. Every operation fails at once with the read
error, and other Python threads keep running. The calls run in a child
interpreter with a time limit, so that a call that blocks fails the test
instead of hanging it."""

import json
import os
import subprocess
import sys

import _tavro_py_cdk as tavro

PASSWORD = "pw"

CHILD = r"""
import json, sys, threading, time
import _tavro_py_cdk as tavro

ticks = 0
def tick():
    global ticks
    while True:
        ticks += 1
        time.sleep(0.001)
threading.Thread(target=tick, daemon=True).start()
time.sleep(0.05)

provider = tavro.FileKeyringProvider(sys.argv[1])
calls = {
    "load": lambda name: provider.load(name, "pw"),
    "get_public_key": lambda name: provider.get_public_key(name),
    "list_keypairs": lambda name: provider.list_keypairs(name),
    "get_keypair_info": lambda name: provider.get_keypair_info(name, 0),
    "next_keypair_index": lambda name: provider.next_keypair_index(name),
    "derive_keypair": lambda name: provider.derive_keypair(name, 1, "pw"),
    "import_secret_key": lambda name: provider.import_secret_key(name, bytes(32), None, "pw"),
}
results = {}
for name in ("fifo", "folder", "zero"):
    for call_name, call in calls.items():
        before = ticks
        try:
            call(name)
            results[name + "." + call_name] = "no error"
        except tavro.TavroException as error:
            results[name + "." + call_name] = str(error.args[0])
results["list_public_keys"] = [name for name, _ in provider.list_public_keys()]
time.sleep(0.05)
results["ticks"] = ticks
print(json.dumps(results))
"""


def test_files_that_are_not_regular_fail_every_operation_at_once(tmp_path):
    folder = tmp_path / "rings"
    tavro.FileKeyringProvider(str(folder)).create("good", PASSWORD)
    os.mkfifo(folder / "fifo.keyring")
    (folder / "folder.keyring").mkdir()
    (folder / "zero.keyring").symlink_to("/dev/zero")

    child = subprocess.run([sys.executable, "-c", CHILD, str(folder)], capture_output=True, text=True,
                           timeout=120, env=os.environ)
    assert child.returncode == 0, child.stderr
    results = json.loads(child.stdout)

    assert results.pop("list_public_keys") == ["good"]
    assert results.pop("ticks") > 10
    expected = {"fifo": "not a regular file", "zero": "not a regular file", "folder": "Is a directory (os error 21)"}
    assert len(results) == 3 * 7
    for call, text in results.items():
        assert text.endswith("Failed to read keyring file: " + expected[call.split(".")[0]]), (call, text)
