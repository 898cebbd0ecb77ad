#!/usr/bin/env bash
# run-tests.sh          every test: the native core under ASan and UBSan, the Windows trees under
#                       Wine, and the Python package against the Linux release build (its
#                       libraries need no sanitizer runtime) and the wheels of dist/.
# run-tests.sh --check  the quick loop: the native core without the tests of the SDK tree
#                       (label "dist") and the Python package without its wheels; no Wine.
# CTest runs KV_TEST_JOBS tests at a time (default 2); tests that change the shared Wine prefix
# hold its lock (RESOURCE_LOCK wine_prefix) and never overlap. The Python package's tests spend
# most of their time in the camera's pauses, so they run beside the trees' tests, not after them.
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

# The Python package's tests in the background, their output kept for the end.
python_log=build/python-tests.log
start_python() {
  PYTHONPATH=python PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests \
    --kvcore-bin build/linux/bin "$@" >"$python_log" 2>&1 &
  python_pid=$!
  python_start=$SECONDS
}
finish_python() {
  wait "$python_pid" || status=1
  echo "== tests: python package (ran beside the trees', done after $((SECONDS - python_start)) s)"
  cat "$python_log"
}

case "$mode" in
  --check)
    start_python --ignore=python/tests/test_packaging.py
    run_tree native -LE dist
    finish_python
    ;;
  all)
    scripts/wine-session start
    trap 'scripts/wine-session stop' EXIT
    start_python --kvcore-dist dist
    for tree in native win64 win32; do
      run_tree "$tree"
    done
    finish_python
    ;;
  *)
    echo "usage: run-tests.sh [--check]" >&2
    exit 2
    ;;
esac
exit $status
