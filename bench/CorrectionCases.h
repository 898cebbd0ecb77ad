// The full-sensor correction cases that both correction benchmarks time (Google Benchmark in the
// native tree, the plain timer in the Windows tree), and the streaming baseline each case is
// compared with: the least memory work any correct implementation does for the case (read the
// raw window and the map bytes the case uses, write the output), written with the vector width of
// the copy of the kernels in use.
#ifndef KV_BENCH_CORRECTION_CASES_H
#define KV_BENCH_CORRECTION_CASES_H

#include "KvImageCorrection.h"

#include <cstdint>
#include <memory>
#include <vector>

struct CorrectionCase {
    int variant;
    uint32_t flags;
    // false: one handle and one frame, used over and over, so the maps and the frame stay in the
    // processor's caches as far as they fit. true: four handles (four cameras) used in turn and
    // the frames taken in turn from a recording several times larger than the last-level cache,
    // as an export or four acquisitions see them.
    bool streamed;
};

// Variants 1, 2 and 3, each with flags 0, 1, 3 and 7, first in the cache, then streamed, in the
// order the tables list them.
const std::vector<CorrectionCase>& CorrectionCases();

// The correction objects of a case with random maps, recorded as items 0 so that no correction
// reloads them; random raw frames of the full sensor and room for their outputs. Each call of
// RunCorrection or RunBaseline takes the next handle and the next frame.
struct CaseSetup {
    std::vector<std::unique_ptr<CImageCorrection>> handles;
    std::vector<std::vector<uint8_t>> raw, out;
    size_t nextHandle = 0, nextFrame = 0;

    const CImageCorrection& Geometry() const { return *handles.front(); }
    double Pixels() const { return double(Geometry().width) * Geometry().height; }
};

// Made on first use. The in-cache setups are kept until the program ends; of the streamed ones
// (hundreds of MB each) only the latest is kept.
CaseSetup& SetupOf(const CorrectionCase& c);

// Corrects the whole frame of the setup's next handle and frame with the case's flags.
KvStatus RunCorrection(CaseSetup& setup, uint32_t flags);

// Reads every raw byte and the map bytes of the case once, writes every output byte once, with the
// setup's next handle and frame, as a correction takes them.
void RunBaseline(CaseSetup& setup, uint32_t flags);

// What the baseline's loop is written with: the vector width of the kernels' copy in use.
const char* BaselineWidthName();

#endif
