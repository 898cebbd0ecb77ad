#!/usr/bin/env bash
# Runs every fuzz target of the native tree for FUZZ_SECONDS (default 60) each, starting from the
# committed corpus and keeping what it finds in build/fuzz-corpus/<target>. A crash leaves its
# input as crash-* in the current folder: add it to fuzz/corpus/<target>/ as regression_*.bin
# with a test that reproduces it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
status=0
for fuzzer in build/native/bin/fuzz_*; do
  name=$(basename "$fuzzer")
  mkdir -p "build/fuzz-corpus/$name"
  echo "== $name for $seconds s"
  log="build/fuzz-corpus/$name.log"
  if ! "$fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      "build/fuzz-corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1; then
    tail -40 "$log"
    status=1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
done
exit $status
