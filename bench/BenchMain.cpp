// Runs the benchmarks, then prints for every correction case its ns per pixel next to the
// baseline of the same case measured in the same run, and their ratio (target: 1.5 or less).
#include "CorrectionBench.h"
#include "RatioTable.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: the output is also kept in a file.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // One run, or the fastest of repetitions (--benchmark_repetitions=N).
        for (const Run& run : runs) {
            auto counter = run.counters.find("ns_per_px");
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if ((run.run_type == Run::RT_Iteration || fastest) && !run.error_occurred && counter != run.counters.end())
                m_nsPerPixel[run.run_name.str()] = counter->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Cases left out by a filter have no figures and no row.
        std::vector<RatioRow> rows;
        for (const CorrectionCase& c : CorrectionCases()) {
            auto correction = m_nsPerPixel.find(CorrectionRunName(c));
            auto baseline = m_nsPerPixel.find(BaselineRunName(c));
            if (correction != m_nsPerPixel.end() && baseline != m_nsPerPixel.end())
                rows.push_back({c, correction->second, baseline->second});
        }
        PrintRatioTable(rows);
    }

private:
    std::map<std::string, double> m_nsPerPixel;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
