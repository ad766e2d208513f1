"""Starts tests/py/ledger_node.py as a child process and drives it (standard library only).

    with LocalNode() as node:
        node.url                          # "http://127.0.0.1:<port>"
        node.control("fund", pubkey=..., amount=...)

Leaving the block closes the node's standard input, waits for it to exit and
kills it if it does not. Every wait is bounded.
"""

import json
import os
import pathlib
import select
import subprocess
import sys
import urllib.request

NODE_PROGRAM = pathlib.Path(__file__).resolve().with_name("ledger_node.py")


class LocalNodeError(RuntimeError):
    pass


class LocalNode:
    def __init__(self, start_timeout=20.0, control_timeout=20.0, stop_timeout=10.0):
        self.start_timeout = start_timeout
        self.control_timeout = control_timeout
        self.stop_timeout = stop_timeout
        self.process = None
        self.port = None
        self.url = None

    def start(self):
        self.process = subprocess.Popen(
            [sys.executable, str(NODE_PROGRAM)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=None,
            cwd=str(NODE_PROGRAM.parent))
        line = self._read_first_line()
        try:
            self.port = int(line)
        except ValueError:
            self.stop()
            raise LocalNodeError(f"the node printed {line!r} instead of its port") from None
        self.url = f"http://127.0.0.1:{self.port}"
        return self

    def _read_first_line(self):
        # A bounded wait for the first line, without a thread: read byte by byte
        # whenever the pipe is readable.
        fd = self.process.stdout.fileno()
        data = b""
        deadline = _now() + self.start_timeout
        while not data.endswith(b"\n"):
            remaining = deadline - _now()
            ready, _, _ = select.select([fd], [], [], max(remaining, 0))
            if not ready:
                self.stop()
                raise LocalNodeError("the node did not print its port in time")
            chunk = os.read(fd, 1)
            if not chunk:
                self.stop()
                raise LocalNodeError("the node exited before printing its port")
            data += chunk
        return data.decode().strip()

    def control(self, command, **args):
        """POSTs {"command": command, **args} to /control; returns its result or raises."""
        body = json.dumps({"command": command, **args}).encode()
        request = urllib.request.Request(self.url + "/control", data=body,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=self.control_timeout) as reply:
            answer = json.loads(reply.read())
        if not answer.get("ok"):
            raise LocalNodeError(f"control {command!r} failed: {answer.get('error')}")
        return answer.get("result")

    def stop(self):
        process, self.process = self.process, None
        if process is None:
            return
        try:
            process.stdin.close()
        except OSError:
            pass
        try:
            process.wait(timeout=self.stop_timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=self.stop_timeout)
        finally:
            process.stdout.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        return False


def _now():
    import time
    return time.monotonic()
