#!/usr/bin/env bash
# Builds the C++ libraries and their test suites (fuzz corpus replays
# included) with AddressSanitizer and UndefinedBehaviorSanitizer, and runs the
# suites. Any report fails the run. The extension module and its toolkit's
# tests are left out: g++ 12 cannot evaluate the toolkit's compile-time
# signature checks under UndefinedBehaviorSanitizer's instrumentation.
#
#   bash scripts/sanitize.sh [extra ctest arguments]
#
# TAVRO_SANITIZE_BUILD_DIR (default build/sanitize) and TAVRO_SANITIZE_JOBS
# (default: all processors) set where and how wide it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${TAVRO_SANITIZE_BUILD_DIR:-build/sanitize}
jobs=${TAVRO_SANITIZE_JOBS:-$(nproc)}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_BUILD_TESTS=ON \
  -DTAVRO_BUILD_MODULE=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" "${launcher[@]}"
cmake --build "$build_dir" -j "$jobs"

suppressions="$PWD/scripts/sanitize/lsan.supp"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A forked child of a process whose runtime threads are running deadlocks in
# AddressSanitizer's allocator (its locks are copied held into the child), so
# the fork tests are left out here; the ordinary suite runs them.
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600 \
  -E '^(SharedRuntime\.AForkedChildBuildsItsOwn|HttpRpcClientAcrossFork\..*)$' "$@"
