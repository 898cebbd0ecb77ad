#!/usr/bin/env bash
# Runs the benchmarks of the portable core (built by `make bench-build` in build/bench) and keeps
# their output in build/bench/benchmarks.txt. Extra arguments go to Google Benchmark, e.g.
#   scripts/run-benchmarks.sh --benchmark_filter=BM_Correct --benchmark_repetitions=3
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/bench/bin/kvcore_bench
if [ ! -x "$bench" ]; then
  echo "run-benchmarks: $bench is missing; run make bench" >&2
  exit 1
fi
"$bench" "$@" | tee build/bench/benchmarks.txt
# The driver's trace, off and on, through the library's exports on the simulated camera.
trace=build/bench/trace-cost.txt
rm -f "$trace"
KVCORE_CONFIG_DIR=build/bench build/bench/bin/kvcore_trace_cost build/bench/bin | tee -a build/bench/benchmarks.txt
KVCORE_CONFIG_DIR=build/bench KVCORE_TRACE=$trace build/bench/bin/kvcore_trace_cost build/bench/bin |
  tee -a build/bench/benchmarks.txt
