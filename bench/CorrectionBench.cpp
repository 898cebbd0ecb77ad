// The correction cases under Google Benchmark: every case's correction next to its streaming
// baseline. BenchMain prints the ratios.
#include "CorrectionBench.h"

#include "CorrectionCases.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

void SetPixelCounters(benchmark::State& state, const CaseSetup& setup)
{
    const double pixels = setup.Pixels();
    state.counters["ns_per_px"] =
        benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
}

void BM_Correct(benchmark::State& state)
{
    const CorrectionCase c = {int(state.range(0)), uint32_t(state.range(1)), state.range(2) != 0};
    CaseSetup& s = SetupOf(c);
    const uint32_t flags = c.flags;
    for (auto _ : state) {
        if (RunCorrection(s, flags) != KV_SUCCESS)
            state.SkipWithError("correction failed");
        benchmark::DoNotOptimize(s.out.front().data());
        benchmark::ClobberMemory();
    }
    SetPixelCounters(state, s);
}

void BM_Baseline(benchmark::State& state)
{
    const CorrectionCase c = {int(state.range(0)), uint32_t(state.range(1)), state.range(2) != 0};
    CaseSetup& s = SetupOf(c);
    const uint32_t flags = c.flags;
    for (auto _ : state) {
        RunBaseline(s, flags);
        benchmark::DoNotOptimize(s.out.front().data());
        benchmark::ClobberMemory();
    }
    SetPixelCounters(state, s);
}

double Fastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

// Each case's baseline is registered, and so runs, right before its correction: the machine is
// shared, and measurements taken together see it in the same state. Other work on the machine
// only ever adds time, so with repetitions the fastest one is the least disturbed figure.
const bool registered = [] {
    for (const CorrectionCase& c : CorrectionCases())
        for (auto function : {BM_Baseline, BM_Correct})
            benchmark::RegisterBenchmark(function == BM_Baseline ? "BM_Baseline" : "BM_Correct", function)
                ->Args({c.variant, int64_t(c.flags), c.streamed ? 1 : 0})
                ->ArgNames({"variant", "flags", "streamed"})
                ->ComputeStatistics("min", Fastest);
    return true;
}();

std::string RunName(const char* function, const CorrectionCase& c)
{
    char name[80];
    std::snprintf(name, sizeof name, "%s/variant:%d/flags:%u/streamed:%d", function, c.variant, unsigned(c.flags),
                  c.streamed ? 1 : 0);
    return name;
}

} // namespace

std::string CorrectionRunName(const CorrectionCase& c)
{
    return RunName("BM_Correct", c);
}

std::string BaselineRunName(const CorrectionCase& c)
{
    return RunName("BM_Baseline", c);
}
