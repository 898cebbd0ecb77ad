#include "RatioTable.h"

#include "KvCorrectionRows.h"

#include <cstdio>

namespace {

// A correction may cost at most this many times its baseline.
constexpr double kTargetRatio = 1.5;

// The build the figures come from: the Windows tree's programs carry the same core as
// Kvcore.dll, compiled by MinGW-w64.
#if defined(_WIN32)
constexpr const char* kPlatform = "Windows x64, MinGW-w64 build";
#else
constexpr const char* kPlatform = "Linux x64, native build";
#endif

} // namespace

void PrintRatioTable(const std::vector<RatioRow>& rows)
{
    std::printf("\nFull-sensor corrections on %s (%s copy; %s streaming baseline), ns per pixel:\n", kPlatform,
                KvRowsCopyName(KvRowsCopyInUse()), BaselineWidthName());
    std::printf("%-10s %-6s %-12s %12s %12s %8s\n", "variant", "flags", "frames", "correction", "baseline", "ratio");
    for (const RatioRow& row : rows) {
        const CorrectionCase& c = row.correctionCase;
        const double ratio = row.correctionNsPerPixel / row.baselineNsPerPixel;
        std::printf("%-10d %-6u %-12s %12.3f %12.3f %7.2fx", c.variant, unsigned(c.flags),
                    c.streamed ? "streamed" : "in cache", row.correctionNsPerPixel, row.baselineNsPerPixel, ratio);
        if (ratio > kTargetRatio)
            std::printf("  above %.1fx", kTargetRatio);
        std::printf("\n");
    }
    std::fflush(stdout);
}
