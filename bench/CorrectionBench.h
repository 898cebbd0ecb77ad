// The names under which Google Benchmark reports a case's correction and baseline runs.
#ifndef KV_BENCH_CORRECTION_BENCH_H
#define KV_BENCH_CORRECTION_BENCH_H

#include "CorrectionCases.h"

#include <string>

std::string CorrectionRunName(const CorrectionCase& c);
std::string BaselineRunName(const CorrectionCase& c);

#endif
