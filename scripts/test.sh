#!/usr/bin/env bash
# Builds everything once (the C++ libraries, their tests and the extension
# module, installed with pip) and runs all tests, C++ and Python.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build_dir=build/test
echo "test: building the libraries, their C++ tests and the module with pip into $build_dir; a first build takes several minutes and pip prints nothing until it ends"
python3 -m pip install --no-build-isolation --disable-pip-version-check --root-user-action=ignore -q . \
  -Cbuild-dir="$build_dir" \
  -Ccmake.define.TAVRO_BUILD_TESTS=ON

ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 300
TAVRO_TEST_TOOLS_DIR="$PWD/$build_dir/tests/cpp/tools" python3 -m pytest tests/py -q
