#!/usr/bin/env bash
# Builds and installs the module, then runs the example of the kit's main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# pip says nothing while the build runs (minutes on a first run): show the
# build's own progress lines instead, and keep pip's whole output for when
# the build fails.
log=build/example-build.log
mkdir -p build
echo "example: building the module and installing it with pip; a first build takes a few minutes (whole output in $log)"
if ! python3 -m pip install -v --no-build-isolation --disable-pip-version-check --root-user-action=ignore . \
    -Cbuild-dir=build/example 2>&1 | tee "$log" | awk '/^ *(\[[0-9]+\/[0-9]+\]|\*\*\*) / { print; fflush() }'; then
  echo "example: the build failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
echo "example: running examples/quickstart.py"
python3 examples/quickstart.py
