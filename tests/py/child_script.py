"""Runs a Python script in a fresh interpreter, under a time limit that
covers every process it starts.

A script that forks, or starts a pool, leaves processes that a plain
subprocess time-out would not end; so the script gets a session of its own,
and the whole session is killed when the time is up (and in any case once
the script is done, so that nothing outlives the test).

    answer = run_script("print(json.dumps(...))", "arg1", env={"X": "1"})

The script's last line of standard output is read as JSON and returned.
`env` is added to this process's environment; a value of None removes the
variable.
"""

import json
import os
import signal
import subprocess
import sys


class ScriptFailed(AssertionError):
    pass


def run_script(source, *args, env=None, timeout=60):
    environment = os.environ.copy()
    for name, value in (env or {}).items():
        if value is None:
            environment.pop(name, None)
        else:
            environment[name] = value
    process = subprocess.Popen([sys.executable, "-c", source, *map(str, args)], env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        _kill_session(process.pid)
        out, err = process.communicate()
        raise ScriptFailed(f"the script did not end within {timeout} s; it wrote:\n{out.decode()}\n"
                           f"{err.decode()}") from None
    finally:
        _kill_session(process.pid)
    if process.returncode != 0:
        raise ScriptFailed(f"the script ended with status {process.returncode}:\n{err.decode()}")
    lines = out.decode().strip().splitlines()
    if not lines:
        raise ScriptFailed(f"the script printed nothing:\n{err.decode()}")
    return json.loads(lines[-1])


def _kill_session(session):
    try:
        os.killpg(session, signal.SIGKILL)
    except ProcessLookupError:
        pass
