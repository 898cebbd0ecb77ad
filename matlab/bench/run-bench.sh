#!/usr/bin/env bash
# run-bench.sh BIN_DIR
# The MATLAB package's full-frame correction in GNU Octave beside the C call (bench_correction.m),
# against the Linux build in BIN_DIR (libkvcore.so, kvcore_correct_timing).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
"$here/../build-mex.sh" "$bin/../matlab" "$here/../../Kvcore" "$bin" "$bin"
octave --no-gui --norc --no-window-system --eval \
  "addpath('$here/..'); addpath('$bin/../matlab'); addpath('$here/../tests'); addpath('$here'); bench_correction('$bin')"
