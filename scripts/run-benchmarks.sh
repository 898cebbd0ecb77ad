#!/usr/bin/env bash
# Runs the benchmarks of the portable core (built by `make bench-build` in build/bench), then the
# Windows tree's correction timer under Wine (built by `make bench-win64`), and keeps all their
# output in build/bench/benchmarks.txt. Extra arguments go to Google Benchmark, e.g.
#   scripts/run-benchmarks.sh --benchmark_filter=BM_Correct --benchmark_repetitions=5
# Without arguments every benchmark runs three times and the tables keep each one's fastest: on a
# shared machine a single run moves by a tenth or more.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/bench/bin/kvcore_bench
results=build/bench/benchmarks.txt
if [ ! -x "$bench" ]; then
  echo "run-benchmarks: $bench is missing; run make bench" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  set -- --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
fi
"$bench" "$@" | tee "$results"
# The driver's trace, off and on, through the library's exports on the simulated camera.
trace=build/bench/trace-cost.txt
rm -f "$trace"
KVCORE_CONFIG_DIR=build/bench build/bench/bin/kvcore_trace_cost build/bench/bin | tee -a "$results"
KVCORE_CONFIG_DIR=build/bench KVCORE_TRACE=$trace build/bench/bin/kvcore_trace_cost build/bench/bin | tee -a "$results"

# A recording through kvtool sequence into a TIFF on tmpfs, against copying the same bytes.
/usr/bin/python3 bench/sequence_bench.py build/bench/bin | tee -a "$results"

# The same correction table from the core as Kvcore.dll carries it (MinGW-w64), under Wine.
windows_bench=build/win64/bin/kvcore_ratio_bench.exe
source scripts/wine-env.sh
if [ ! -x "$WINELOADER" ]; then
  echo "run-benchmarks: Wine is not available ($WINELOADER is missing); no Windows figures" | tee -a "$results"
  exit 0
fi
if [ ! -f "$windows_bench" ]; then
  echo "run-benchmarks: $windows_bench is missing; run make bench" >&2
  exit 1
fi
# A session started here ends here; one that already runs (the tests', say) is left running.
if ! scripts/wine-session status; then
  scripts/wine-session start
  trap 'scripts/wine-session stop' EXIT
fi
echo -e "\n== $(basename "$windows_bench") under $("$WINELOADER" --version)" | tee -a "$results"
# Windows programs end their lines with CR LF.
scripts/wine-run "$windows_bench" | tr -d '\r' | tee -a "$results"
