#!/usr/bin/env bash
# run-octave-tests.sh BIN_DIR [DIST]
# The kvcore MATLAB package's cases in GNU Octave: builds kvcore_mex.mex against the Linux
# build's driver in BIN_DIR (into BIN_DIR/../matlab), starts `kvtool serve` of BIN_DIR on a free
# loopback port for the HTTP client's cases, and runs run_tests.m. With DIST, also checks that
# the SDK tree's DIST/matlab works as shipped: its MEX file finds the kit's driver by itself and
# discovers the kit's simulated camera. Exits non-zero on a failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "$1" && pwd)
dist=${2:+$(cd "$2" && pwd)}
mex=$bin/../matlab
"$here/../build-mex.sh" "$mex" "$here/../../Kvcore" "$bin" "$bin"

work=$(mktemp -d)
server=
# The tests' status is the script's: stopping the server (its SIGTERM status) must not replace it.
stop() {
  local status=$?
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT
# The server keeps its cameras' configuration files to itself.
mkdir "$work/config"
KVCORE_CONFIG_DIR=$work/config "$bin/kvtool" serve --dir "$bin" --port 0 >"$work/serve.out" 2>"$work/serve.err" &
server=$!
address=
for _ in $(seq 100); do
  address=$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9a-f]*' "$work/serve.out" || true)
  [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || { echo "kvtool serve did not start:"; cat "$work/serve.err"; exit 1; }

cd "$work"
octave --no-gui --norc --no-window-system --eval \
  "addpath('$here/..'); addpath('$mex'); addpath('$here'); exit(run_tests('$bin', '$address') > 0)"

if [ -n "$dist" ]; then
  env -u LD_LIBRARY_PATH octave --no-gui --norc --no-window-system --eval \
    "addpath('$dist/matlab'); found = kvcore.discover('$dist/linux-x64/lib'); \
     printf('SDK tree: dist/matlab discovers %d cameras\\n', numel(found)); exit(numel(found) ~= 2)"
fi
