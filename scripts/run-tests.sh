#!/usr/bin/env bash
# Runs every test: the native core under ASan and UBSan, then the Windows trees under Wine, then
# the Python package against the Linux release build (its libraries need no sanitizer runtime).
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/wine-session start
trap 'scripts/wine-session stop' EXIT

status=0
for tree in native win64 win32; do
  [ -f "build/$tree/CTestTestfile.cmake" ] || continue
  echo "== tests: $tree"
  (cd "build/$tree" && ctest --output-on-failure --timeout 900) || status=1
done
echo "== tests: python package"
PYTHONPATH=python PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider python/tests \
  --kvcore-bin build/linux/bin --kvcore-dist dist || status=1
exit $status
