import os
import pathlib
import subprocess

import pytest


@pytest.fixture(scope="session")
def native_tool():
    """Runs one of the native test programs built beside the C++ tests."""
    tools_dir = os.environ.get("TAVRO_TEST_TOOLS_DIR")
    if not tools_dir:
        pytest.skip("TAVRO_TEST_TOOLS_DIR is not set (scripts/test.sh sets it)")

    def run(name, *args, input=None):
        program = pathlib.Path(tools_dir) / name
        result = subprocess.run(
            [str(program), *map(str, args)],
            input=input,
            capture_output=True,
            timeout=60,
            check=True,
        )
        return result.stdout

    return run


# --- The local ledger node and a client process that talks to it ------------------

@pytest.fixture(scope="session")
def ledger_node():
    from local_node import LocalNode

    with LocalNode() as node:
        yield node


@pytest.fixture
def node(ledger_node):
    """The shared local node with no scripted replies, its request log empty,
    and no scripted failures left behind for the next test."""
    ledger_node.control("reset")
    ledger_node.control("set", status_polls=1)
    ledger_node.control("clear_requests")
    yield ledger_node
    ledger_node.control("reset")


@pytest.fixture(scope="session")
def remote_process():
    from remote_client import RemoteClient

    with RemoteClient() as remote:
        yield remote


@pytest.fixture
def remote(remote_process, node):
    """A child process whose `client` is a PyHttpRpcClient of the local node."""
    remote_process.execute("client = tavro.PyHttpRpcClient(url)", url=node.url)
    return remote_process
