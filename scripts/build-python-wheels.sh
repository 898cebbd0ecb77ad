#!/usr/bin/env bash
# build-python-wheels.sh DIST
# The Python package as two wheels in DIST/python: Linux x86-64 with libkvcore.so inside and
# Windows x64 with Kvcore.dll inside, each built from a staged copy of python/ that holds its
# library in kvcore/_lib and the simulated camera's serial library in kvcore/_lib/simulated
# (kvcore.simulated_serial_dir()). Offline, with Debian's setuptools and wheel.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dist=$(cd "$1" && pwd)
stage=$here/build/python-wheels
python=/usr/bin/python3
rm -rf "$stage" "$dist/python"
mkdir -p "$dist/python"

build() { # build PLATFORM LIBRARY NAME SIMULATED_LIBRARY
  local dir=$stage/$1
  mkdir -p "$dir"
  cp -r "$here/python/kvcore" "$here/python/pyproject.toml" "$here/python/setup.py" "$here/python/README.md" "$dir/"
  rm -rf "$dir/kvcore/__pycache__" "$dir/kvcore/_lib"
  mkdir -p "$dir/kvcore/_lib/simulated"
  # The file itself, under the name the package looks for (the kit's libkvcore.so is a link).
  cp -L "$2" "$dir/kvcore/_lib/$3"
  cp -L "$4" "$dir/kvcore/_lib/simulated/"
  (cd "$dir" && "$python" setup.py -q bdist_wheel --plat-name "$1" -d "$dist/python" >/dev/null 2>"$dir/build.log") ||
    { cat "$dir/build.log" >&2; exit 1; }
}

build linux_x86_64 "$dist/linux-x64/lib/libkvcore.so" libkvcore.so "$dist/linux-x64/lib/libclsersim.so"
build win_amd64 "$dist/x64/Kvcore.dll" Kvcore.dll "$dist/x64/clsersim.dll"
ls "$dist/python"
