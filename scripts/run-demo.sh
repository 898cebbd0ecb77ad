#!/usr/bin/env bash
# The main job: the demo program of dist/ under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/wine-session start >/dev/null
trap 'scripts/wine-session stop' EXIT
scripts/wine-run dist/x64/kvdemo.exe
