#!/usr/bin/env bash
# build-mex.sh OUTDIR INCLUDEDIR LIBDIR RUNPATH
# Builds kvcore_mex.mex for GNU Octave on Linux against the driver in LIBDIR (libkvcore.so) with
# the header of INCLUDEDIR; RUNPATH is where the MEX file finds libkvcore.so.1 when it is loaded
# ('$ORIGIN/...' for a folder relative to the MEX file). The kit's tests build it against the
# Linux build tree, the SDK tree against its own dist/linux-x64.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd) include=$(cd "$2" && pwd) lib=$(cd "$3" && pwd) runpath=$4
cd "$out"
# mkoctfile runs the compiler through a shell: a "$" of the run path ($ORIGIN) must reach it escaped.
mkoctfile --mex -Wall -Wextra -Werror -I"$include" -o kvcore_mex.mex "$here/kvcore_mex.c" \
  -L"$lib" -lkvcore "-Wl,-rpath,${runpath//\$/\\\$}"
rm -f kvcore_mex.o
