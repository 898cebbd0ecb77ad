// The table both correction benchmarks end with: for every correction case its ns per pixel next
// to the baseline of the same case measured in the same run, and their ratio, headed by the
// platform the figures were taken on and the copy of the per-pixel stages that ran.
#ifndef KV_BENCH_RATIO_TABLE_H
#define KV_BENCH_RATIO_TABLE_H

#include "CorrectionCases.h"

#include <vector>

struct RatioRow {
    CorrectionCase correctionCase;
    double correctionNsPerPixel;
    double baselineNsPerPixel;
};

void PrintRatioTable(const std::vector<RatioRow>& rows);

#endif
