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
