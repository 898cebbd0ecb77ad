#!/usr/bin/env bash
# Runs every test: the native core under ASan and UBSan, then the Windows trees under Wine, then
# the Python package against the Linux release build (its libraries need no sanitizer runtime),
# then kvtool's cases against the Linux kit and the Windows kit.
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
# kvtool's table of cases against the Linux kit, and against the Windows kit under Wine when
# dist/x64 holds it (skipped otherwise).
echo "== tests: kvtool, both kits"
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/kvtool \
  --linux-kit build/linux/bin --windows-kit dist/x64 || status=1
exit $status
