#!/usr/bin/env bash
# run-tests.sh          every test: the native core under ASan and UBSan, the correction path
#                       under ThreadSanitizer (build/tsan), the Windows trees under
#                       Wine, the Python package against the Linux release build (its
#                       libraries need no sanitizer runtime) and the wheels of dist/, the .NET
#                       assembly under Mono against the same build and as dist/dotnet's package,
#                       and the MATLAB package in GNU Octave against the Linux release build.
# run-tests.sh --check  the quick loop: the native core without the tests of the SDK tree
#                       (label "dist"), the Python package without its wheels and kvtool's
#                       cases against the Linux kit (about a minute, four at a time, beside the rest); no Wine.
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
    # Every case has folders and a simulated grabber of its own, so four run at a time.
    PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider -n 4 tests/kvtool \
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

# The .NET assembly's table of cases under Mono against the Linux tree's driver and simulated
# camera; in the full run also the assembly and the driver as NuGet installs dist/dotnet's package.
run_dotnet() {
  local mode=$1 start=$SECONDS runs=("build/dotnet build/linux/bin")
  [ -f build/dotnet/KvcoreTests.exe ] || return 0
  if [ "$mode" = all ]; then
    local installed=build/dotnet-package
    rm -rf "$installed" && mkdir -p "$installed"
    if nuget install Torvik.Kvcore -Source "$PWD/dist/dotnet" -OutputDirectory "$PWD/$installed" -NonInteractive \
      >"$installed/nuget.log" 2>&1; then
      local package=("$installed"/Torvik.Kvcore.*/)
      cp build/dotnet/KvcoreTests.exe "${package[0]}lib/netstandard2.0/"
      runs+=("${package[0]}lib/netstandard2.0 ${package[0]}runtimes/linux-x64/native")
    else
      cat "$installed/nuget.log"
      status=1
    fi
  fi
  local run folder library
  for run in "${runs[@]}"; do
    read -r folder library <<<"$run"
    echo "== tests: .NET assembly ($folder, the driver of $library)"
    LD_LIBRARY_PATH=$library mono "$folder/KvcoreTests.exe" build/linux/bin | grep -v '^pass ' || status=1
  done
  echo "== tests: .NET assembly took $((SECONDS - start)) s"
}

# The MATLAB package's cases in GNU Octave against the Linux build (its driver, simulated camera,
# kvtool serve and the C program the corrections are compared with); run_octave dist also checks
# the SDK tree's dist/matlab.
run_octave() {
  local start=$SECONDS
  echo "== tests: MATLAB package in GNU Octave"
  matlab/tests/run-octave-tests.sh build/linux/bin "$@" || status=1
  echo "== tests: MATLAB package took $((SECONDS - start)) s"
}

case "$mode" in
  --check)
    start_beside --ignore=python/tests/test_packaging.py
    run_tree native -LE dist
    run_tree tsan
    run_dotnet check
    finish_beside
    run_octave
    ;;
  all)
    scripts/wine-session start
    trap 'scripts/wine-session stop' EXIT
    start_beside --kvcore-dist dist
    run_tree native
    run_tree tsan
    run_tree win64
    run_tree win32
    run_dotnet all
    finish_beside
    run_octave dist
    ;;
  *)
    echo "usage: run-tests.sh [--check]" >&2
    exit 2
    ;;
esac
exit $status
