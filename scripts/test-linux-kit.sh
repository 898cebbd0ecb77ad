#!/usr/bin/env bash
# test-linux-kit.sh DIST WORK
# The Linux kit in DIST/linux-x64 as a user meets it: the exports and the library name, a C
# program built with the documented gcc line, pkg-config and the CMake package, each run on the
# simulated camera of the kit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd)
work=$2
kit=$dist/linux-x64
rm -rf "$work" && mkdir -p "$work/config"
# The cameras' configuration files go to a folder of the test, never to the user's own.
export KVCORE_CONFIG_DIR=$work/config
export LD_LIBRARY_PATH=$kit/lib

echo "-- exports and library name"
exports=$(nm -D --defined-only "$kit/lib/libkvcore.so" | awk '$2 == "T" {print $3}' | sort)
expected=$(awk '$1 ~ /^Kv/ {print $1}' "$here/../Kvcore/Kvcore.def" | sort)
[ "$exports" = "$expected" ] || { echo "exports differ from Kvcore.def:"; diff <(echo "$expected") <(echo "$exports"); exit 1; }
readelf -d "$kit/lib/libkvcore.so" | grep -q 'SONAME.*\[libkvcore\.so\.[0-9]*\]'

echo "-- C program, the documented gcc line"
(cd "$dist/.." && gcc "$here/../tests/linux-kit/open_every_camera.c" -I"$dist/include" -L"$kit/lib" -lkvcore \
  -o "$work/open_every_camera")
"$work/open_every_camera" "$kit/lib" | tee "$work/c.txt"
grep -q "^opened 2 of 2$" "$work/c.txt"

echo "-- C example, pkg-config"
gcc -std=c99 -Wall -Wextra -Werror "$dist/examples/discover_and_correct.c" \
  $(PKG_CONFIG_PATH=$kit/lib/pkgconfig pkg-config --cflags --libs kvcore) -o "$work/example_c"
"$work/example_c" "$kit/lib" | tee "$work/example.txt"
grep -q "camera(s) found" "$work/example.txt"

echo "-- C++ example, CMake package"
cmake -S "$dist/examples/cmake-project" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$kit" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/discover_and_correct" "$kit/lib" | tee "$work/cpp.txt"
grep -q "camera(s) found" "$work/cpp.txt"
echo "linux kit: 4 passed, 0 failed"
