// Runs the benchmarks, then prints for every correction case its ns per pixel next to the
// baseline of the same case measured in the same run, and their ratio (target: 2 or less).
#include "KvCorrectionRows.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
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
        std::printf("\nFull-sensor corrections (%s copy), ns per pixel:\n", KvRowsCopyName(KvRowsCopyInUse()));
        std::printf("%-10s %-6s %12s %12s %8s\n", "variant", "flags", "correction", "baseline", "ratio");
        for (const auto& entry : m_nsPerPixel) {
            const std::string& name = entry.first;
            if (name.rfind("BM_Correct/", 0) != 0)
                continue;
            const std::string args = name.substr(std::string("BM_Correct/").size());
            auto baseline = m_nsPerPixel.find("BM_Baseline/" + args);
            if (baseline == m_nsPerPixel.end())
                continue;
            unsigned variant = 0, flags = 0;
            std::sscanf(args.c_str(), "variant:%u/flags:%u", &variant, &flags);
            const double ratio = entry.second / baseline->second;
            std::printf("%-10u %-6u %12.3f %12.3f %7.2fx%s\n", variant, flags, entry.second, baseline->second, ratio,
                        ratio > 2.0 ? "  above 2x" : "");
        }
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
