// The correction cases timed with the standard library's steady clock alone, for the trees that
// have no Google Benchmark (the Windows tree, whose programs carry Kvcore.dll's core): the same
// cases, baselines and table as the native benchmark.
//
// Each case's baseline runs right before its correction, so both see the machine in the same
// state. Other work on the machine only ever adds time, so every figure is the fastest call of
// several rounds.
#include "CorrectionCases.h"
#include "RatioTable.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kRounds = 5;
constexpr int kCallsPerRound = 20;

// The fastest of a round's calls, in ns per pixel of the setup's frame.
template <typename Call>
double FastestCall(const CaseSetup& setup, Call call)
{
    using Clock = std::chrono::steady_clock;
    double fastest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < kCallsPerRound; ++i) {
        const Clock::time_point start = Clock::now();
        call();
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        fastest = std::min(fastest, took.count());
    }
    return fastest / setup.Pixels();
}

} // namespace

int main()
{
    std::printf("Steady-clock timer: per case the fastest of %d rounds of %d calls, each round's baseline first\n",
                kRounds, kCallsPerRound);
    std::vector<RatioRow> rows;
    for (const CorrectionCase& c : CorrectionCases()) {
        CaseSetup& setup = SetupOf(c);
        RatioRow row = {c, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        for (int round = 0; round < kRounds; ++round) {
            row.baselineNsPerPixel =
                std::min(row.baselineNsPerPixel, FastestCall(setup, [&] { RunBaseline(setup, c.flags); }));
            row.correctionNsPerPixel =
                std::min(row.correctionNsPerPixel, FastestCall(setup, [&] {
                             if (RunCorrection(setup, c.flags) != KV_SUCCESS) {
                                 std::fprintf(stderr, "correction of variant %d, flags %u failed\n", c.variant,
                                              unsigned(c.flags));
                                 std::exit(1);
                             }
                         }));
        }
        rows.push_back(row);
    }
    PrintRatioTable(rows);
    return 0;
}
