// The full-sensor correction cases that both correction benchmarks time (Google Benchmark in the
// native tree, the plain timer in the Windows tree), and the streaming baseline each case is
// compared with: the least memory work any correct implementation does for the case (read the
// raw window and the map bytes the case uses, write the output).
#ifndef KV_BENCH_CORRECTION_CASES_H
#define KV_BENCH_CORRECTION_CASES_H

#include "KvImageCorrection.h"

#include <cstdint>
#include <vector>

struct CorrectionCase {
    int variant;
    uint32_t flags;
};

// Variants 1, 2 and 3, each with flags 0, 1, 3 and 7, in the order the tables list them.
const std::vector<CorrectionCase>& CorrectionCases();

// One correction object per variant with random maps, recorded as items 0 so that no correction
// reloads them; a random raw frame of the full sensor and room for its output.
struct VariantSetup {
    CImageCorrection image;
    std::vector<uint8_t> raw, out;

    double Pixels() const { return double(image.width) * image.height; }
};

// Made on first use and kept until the program ends.
VariantSetup& CorrectionSetup(int variant);

// Corrects the whole frame of the variant's setup with the case's flags.
KvStatus RunCorrection(VariantSetup& setup, uint32_t flags);

// Reads every raw byte and the map bytes of the case once, writes every output byte once.
void RunBaseline(VariantSetup& setup, uint32_t flags);

#endif
