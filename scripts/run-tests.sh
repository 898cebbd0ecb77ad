#!/usr/bin/env bash
# run-tests.sh          every test: the native core under ASan and UBSan, the correction path
#                       under ThreadSanitizer (build/tsan), the Windows trees under
#                       Wine, and the Python package against the Linux release build (its
#                       libraries need no sanitizer runtime) and the wheels of dist/.
# run-tests.sh --check  the quick loop: the native core without the tests of the SDK tree
#                       (label "dist"), the Python package without its wheels and kvtool's
#                       cases against the Linux kit (under 2 min, beside the rest); no Wine.
# CTest runs KV_TEST_JOBS tests at a time (default 2); tests that change the shared Wine prefix
# hold its lock (RESOURCE_LOCK wine_prefix) and never overlap. The Python package's tests spend
# most of their time in the camera's pauses, so they run beside the trees' tests, not after them,
# and so do kvtool's cases against the Linux kit; its cases against the Windows kit are a test of
# the win64 tree (kvtool_cases_windows), since they change the Wine prefix too.
set -uo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
jobs=${KV_TEST_JOBS:-2}
mkdir -p build
status=0

# ctest over one tree, with the phase's time: run_tree TREE [ctest options...]
run_tree() {
  local tree=$1 start=$SECONDS
  shift
  [ -f "build/$tree/CTestTestfile.cmake" ] || return 0
  echo "== tests: $tree"
  (cd "build/$tree" && ctest --output-on-failure --timeout 900 -j "$jobs" "$@") || status=1
  echo "== tests: $tree took $((SECONDS - start)) s"
}

# The Python package's tests in the background, their output kept for the end, and kvtool's cases
# against the Linux kit (tests/kvtool) after them.
beside_log=build/python-tests.log
start_beside() {
  (
    failed=0
    PYTHONPATH=python PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests \
      --kvcore-bin build/linux/bin "$@" || failed=1
    echo "== tests: kvtool, Linux kit"
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/kvtool \
      --kits linux --linux-kit build/linux/bin || failed=1
    exit $failed
  ) >"$beside_log" 2>&1 &
  beside_pid=$!
  beside_start=$SECONDS
}
finish_beside() {
  wait "$beside_pid" || status=1
  echo "== tests: python package, kvtool on Linux (ran beside the trees', done after $((SECONDS - beside_start)) s)"
  cat "$beside_log"
}

case "$mode" in
  --check)
    start_beside --ignore=python/tests/test_packaging.py
    run_tree native -LE dist
    run_tree tsan
    finish_beside
    ;;
  all)
    scripts/wine-session start
    trap 'scripts/wine-session stop' EXIT
    start_beside --kvcore-dist dist
    run_tree native
    run_tree tsan
    run_tree win64
    run_tree win32
    finish_beside
    ;;
  *)
    echo "usage: run-tests.sh [--check]" >&2
    exit 2
    ;;
esac
exit $status
