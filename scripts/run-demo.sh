#!/usr/bin/env bash
# The main job: the demo program of dist/ under Wine, on the simulated camera beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Inside a test run the session is already up, and stays up for the tests that follow.
if ! scripts/wine-session status; then
  scripts/wine-session start >/dev/null
  trap 'scripts/wine-session stop' EXIT
fi
out=$PWD/build/demo
mkdir -p "$out"
# Wine maps the Unix root to drive Z:.
scripts/wine-run dist/x64/kvdemo.exe --out "Z:${out//\//\\}"
echo "Images: $out/raw.png and $out/corrected.png"
