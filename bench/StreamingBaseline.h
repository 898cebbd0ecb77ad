// The streaming baseline's loop: every raw byte of a window (reference bytes included) and the
// map bytes a case uses read once, every output byte written once, with as little arithmetic as
// joins them (exclusive ors), in the vector width of the kernels' copy in use. A loop of scalars
// that the compiler vectorises with 16-byte registers only is bound by its own operations in the
// gain cases (six bytes a pixel), not by memory, and would flatter a 32- or 64-byte copy.
#ifndef KV_BENCH_STREAMING_BASELINE_H
#define KV_BENCH_STREAMING_BASELINE_H

#include "KvCorrectionRows.h"

#include <cstdint>

struct BaselineFrame {
    const uint8_t* raw;        // first raw row, its reference bytes first
    uint32_t referenceColumns; // bytes in front of every raw row
    const uint8_t* offsets;    // null: the case reads no offset map
    const uint16_t* gains;     // null: the case reads no gain map
    uint8_t* out;
    uint32_t width, height; // the maps' rows are as wide as the frame's
};

// copy: the copy whose width the loop takes (its loads and stores are as wide as the copy's);
// it must be available.
void StreamBaseline(KvRowsCopy copy, const BaselineFrame& frame);

#endif
