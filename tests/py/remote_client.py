"""Runs the module's blocking calls in a child process, each under a time limit.

A blocking method keeps the interpreter lock until its operation finishes,
and the client has no time-out of its own: a call to a node that never
answers could not be interrupted from inside the test process. So the tests
hand such calls to a child interpreter and wait for each answer with a
deadline; a child that misses it is killed and the call fails.

    with RemoteClient() as remote:
        remote.execute("client = tavro.PyHttpRpcClient(url)", url=node.url)
        remote.evaluate("client.get_balance(pk(key))", key="...")   # -> 0

The child's namespace keeps its names from call to call: `tavro` is the
module, `pk`, `sig` and `blockhash` make a PyPublicKey, PySignature and
PyHash from Base58 text, and `Namespace` is types.SimpleNamespace. Results
come back as plain values: a PySignature as `Signature(text)`, a
SecretSharingPubkey as `ThresholdKey(public_key, epoch)`, other module
objects as their repr; an exception raised in the child as `Raised`, with
its type name, text, attributes and notes.
"""

import dataclasses
import os
import pathlib
import pickle
import select
import struct
import subprocess
import sys
import time

WORKER = pathlib.Path(__file__).resolve().with_name("remote_client_worker.py")


@dataclasses.dataclass(frozen=True)
class Signature:
    text: str


@dataclasses.dataclass(frozen=True)
class ThresholdKey:
    public_key: str
    epoch: int


class Raised(Exception):
    """An exception that a call raised in the child."""

    def __init__(self, type_name, text, attributes, notes):
        super().__init__(f"{type_name}: {text}")
        self.type_name = type_name
        self.text = text
        self.attributes = attributes  # code, message and category, where set
        self.notes = notes


class CallTimedOut(AssertionError):
    pass


def _from_wire(value):
    if isinstance(value, tuple) and value and value[0] == "PySignature":
        return Signature(value[1])
    if isinstance(value, tuple) and value and value[0] == "SecretSharingPubkey":
        return ThresholdKey(value[1], value[2])
    return value


class RemoteClient:
    def __init__(self, timeout=30.0):
        self.timeout = timeout
        self.process = None

    def start(self):
        self.process = subprocess.Popen([sys.executable, str(WORKER)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, env=os.environ.copy())
        return self

    def close(self):
        process, self.process = self.process, None
        if process is None:
            return
        try:
            process.stdin.close()
            process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            process.kill()
            process.wait(timeout=10)
        finally:
            process.stdout.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        return False

    def execute(self, statements, timeout=None, **values):
        """Runs statements in the child's namespace, with `values` bound first."""
        self._request("exec", statements, values, timeout)

    def evaluate(self, expression, timeout=None, **values):
        """The value of an expression, or Raised for what it raised."""
        return self._request("eval", expression, values, timeout)

    def _request(self, mode, code, values, timeout):
        if self.process is None:
            self.start()
        payload = pickle.dumps((mode, code, values))
        self.process.stdin.write(struct.pack("<I", len(payload)) + payload)
        self.process.stdin.flush()
        deadline = time.monotonic() + (timeout or self.timeout)
        size = struct.unpack("<I", self._read(4, deadline, code))[0]
        status, result = pickle.loads(self._read(size, deadline, code))
        if status == "raised":
            raise Raised(**result)
        return _from_wire(result)

    def _read(self, size, deadline, code):
        fd = self.process.stdout.fileno()
        data = b""
        while len(data) < size:
            ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                # The child is stuck in the call: it cannot be interrupted, only ended.
                self.process.kill()
                self.close()
                raise CallTimedOut(f"no answer in time from: {code}")
            chunk = os.read(fd, size - len(data))
            if not chunk:
                self.close()
                raise AssertionError(f"the client process ended during: {code}")
            data += chunk
        return data
