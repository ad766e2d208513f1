#!/usr/bin/env bash
# Builds the whole tree (the C++ libraries, their test suites with the fuzz
# corpus replays, the extension module and its toolkit's tests) with clang 16
# under AddressSanitizer and UndefinedBehaviorSanitizer, runs the C++ suites,
# then runs tests/py against the instrumented module. Any report fails the run.
#
#   bash scripts/sanitize.sh [extra ctest arguments]
#
# TAVRO_SANITIZE_BUILD_DIR (default build/sanitize) and TAVRO_SANITIZE_JOBS
# (default: all processors) set where and how wide it builds.
set -euo pipefail
cd "$(dirname "$0")/.."

# g++ 12 cannot evaluate the binding toolkit's compile-time signature checks
# under UndefinedBehaviorSanitizer's instrumentation; clang 16 can.
# llvm-16 brings the symbolizer that the runtime looks for by its versioned name.
bash scripts/setup.sh clang-16 libclang-rt-16-dev llvm-16

build_dir=$(realpath -m "${TAVRO_SANITIZE_BUILD_DIR:-build/sanitize}")
jobs=${TAVRO_SANITIZE_JOBS:-$(nproc)}
python=$(python3 -c 'import sys; print(sys.executable)')

# Every program and the module share one runtime, the shared one: an
# interpreter can only load an instrumented module when the runtime is already
# in the process, preloaded, and a program of ours that the Python tests start
# inherits that preload, which would clash with a runtime linked in statically.
# The shared AddressSanitizer runtime carries UndefinedBehaviorSanitizer's.
runtime_dir=$(clang++-16 -print-runtime-dir)
asan_runtime="$runtime_dir/libclang_rt.asan-x86_64.so"
[[ -f "$asan_runtime" ]] || { echo "sanitize: no $asan_runtime" >&2; exit 1; }
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
link_flags="-fsanitize=address,undefined -shared-libasan -Wl,-rpath,$runtime_dir"

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_BUILD_TESTS=ON \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DPython_EXECUTABLE="$python" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" -DCMAKE_SHARED_LINKER_FLAGS="$link_flags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$link_flags" "${launcher[@]}"
cmake --build "$build_dir" -j "$jobs"

# Reports go to files, so that one from a child process (a node client, a
# tool that a test expects to fail) is counted too, not only one that fails
# its test.
reports="$build_dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
report_options="log_path=$reports/report:log_exe_name=1"
# Runs a suite; fails with the suite or with any report written while it ran.
run_suite() {
  local name=$1 status=0
  shift
  "$@" || status=$?
  if compgen -G "$reports/report*" >/dev/null; then
    cat "$reports"/report* >&2
    echo "sanitize: sanitizer reports from $name (above, kept in $reports)" >&2
    exit 1
  fi
  ((status == 0)) || { echo "sanitize: $name failed" >&2; exit "$status"; }
}

suppressions="$PWD/scripts/sanitize/lsan.supp"
asan_checks="strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:$report_options"

# The binding toolkit's tests run an embedded interpreter, whose objects are
# handed to the sanitizer's allocator too (see the Python run below); its
# allocator stacks are unwound in full, because libcrypto and the oracle
# packages' Rust code keep no frame pointers and a suppression must see past
# them.
#
# A forked child of a process whose runtime threads are running can deadlock
# in AddressSanitizer's allocator: clang 16's runtime takes no lock around
# fork(), so one that another thread held is copied held into the child, and
# the child's first worker threads wait on it for good. The fork tests are left
# out here, C++ and Python alike; the ordinary suite runs them.
ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:$asan_checks:$report_options" \
LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0" PYTHONMALLOC=malloc \
  run_suite "the C++ suites" ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" --timeout 600 \
  -E '^(SharedRuntime\.AForkedChildBuildsItsOwn|HttpRpcClientAcrossFork\..*)$' "$@"

# The interpreter's own allocations live until it exits, so leaks are not
# looked for here. PYTHONMALLOC=malloc hands every Python object to the
# sanitizer's allocator, so that a reference dropped once too often shows as a
# use after free rather than a quiet reuse of pymalloc's pools. pycryptodome
# (under the oracle packages) loads its parts with RTLD_DEEPBIND, which the
# preloaded runtime does not allow.
ASAN_OPTIONS="detect_leaks=0:$asan_checks:$report_options" \
LD_PRELOAD="$asan_runtime" PYTHONMALLOC=malloc PYCRYPTODOME_DISABLE_DEEPBIND=1 \
PYTHONPATH="$build_dir/python" TAVRO_TEST_TOOLS_DIR="$build_dir/tests/cpp/tools" \
  run_suite tests/py "$python" -m pytest tests/py -q --ignore=tests/py/test_fork.py
