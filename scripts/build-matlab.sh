#!/usr/bin/env bash
# build-matlab.sh DIST
# The MATLAB and GNU Octave package in DIST/matlab: the +kvcore classes, the MEX gateway's C
# source and its build script, and the gateway built for Octave on Linux against the kit's own
# DIST/linux-x64 (it finds libkvcore.so.1 there, relative to itself). MATLAB users build the
# gateway with `mex` (docs/matlab.md).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dist=$(cd "$1" && pwd)
rm -rf "$dist/matlab"
mkdir -p "$dist/matlab"
cp -r "$here/matlab/+kvcore" "$here/matlab/kvcore_mex.c" "$here/matlab/build-mex.sh" "$dist/matlab/"
"$here/matlab/build-mex.sh" "$dist/matlab" "$dist/linux-x64/include" "$dist/linux-x64/lib" '$ORIGIN/../linux-x64/lib'
