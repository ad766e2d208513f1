#!/usr/bin/env bash
# Builds and installs the module, then runs the example of the kit's main job.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
python3 -m pip install --no-build-isolation --disable-pip-version-check --root-user-action=ignore -q . -Cbuild-dir=build/example
python3 examples/quickstart.py
