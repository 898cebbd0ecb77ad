// The frame correction written plainly from its description, one pixel at a time with integer
// arithmetic and a work frame: the yardstick the fast correction must match byte for byte.
#ifndef KV_TEST_CORRECTION_REFERENCE_H
#define KV_TEST_CORRECTION_REFERENCE_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct ReferenceSensor {
    int sensorClass;
    uint32_t width, height, referenceColumns;
};

struct ReferenceWindow {
    uint32_t left, top, width, height;
    uint32_t flags;
    uint32_t repairRow;
    int32_t lowerRowsOffset;
};

// The robust mean: sort the five samples ascending (exchange sort), add the four smallest,
// divide by 4 rounding down.
inline int ReferenceRobustMean(int s0, int s1, int s2, int s3, int s4)
{
    int s[5] = {s0, s1, s2, s3, s4};
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            if (s[j] < s[i]) {
                int t = s[i];
                s[i] = s[j];
                s[j] = t;
            }
    return (s[0] + s[1] + s[2] + s[3]) >> 2;
}

struct ReferenceLevels {
    int evenStart, oddStart, evenEnd, oddEnd;
};

inline ReferenceLevels ReferenceRowLevels(const uint8_t* r)
{
    return {ReferenceRobustMean(r[0], r[2], r[4], r[6], r[8]), ReferenceRobustMean(r[1], r[3], r[5], r[7], r[9]),
            ReferenceRobustMean(r[14], r[16], r[18], r[20], r[22]),
            ReferenceRobustMean(r[15], r[17], r[19], r[21], r[23])};
}

// start + ((end - start) * c) / D, the pair by c's parity; a zero divisor gives the start level.
inline int ReferenceLevelAt(const ReferenceLevels& l, int c, int d)
{
    int start = c % 2 == 0 ? l.evenStart : l.oddStart;
    int end = c % 2 == 0 ? l.evenEnd : l.oddEnd;
    if (d == 0)
        return start;
    return start + ((end - start) * c) / d;
}

// offsetMap and gainMap cover the whole sensor (null: none). Returns the corrected window.
inline std::vector<uint8_t> ReferenceCorrect(const ReferenceSensor& s, const ReferenceWindow& w, const uint8_t* raw,
                                             const uint8_t* offsetMap, const uint16_t* gainMap)
{
    const uint32_t W = w.width, H = w.height;
    const uint32_t rawStride = W + s.referenceColumns;
    std::vector<uint8_t> work(size_t(W) * H);
    std::vector<ReferenceLevels> levels(H);
    const bool offset = (w.flags & 1) != 0;
    const bool gain = offset && (w.flags & 2) != 0 && gainMap != nullptr;

    // First stage.
    for (uint32_t r = 0; r < H; ++r) {
        const uint8_t* row = raw + size_t(r) * rawStride;
        if (s.referenceColumns == 32)
            levels[r] = ReferenceRowLevels(row);
        for (uint32_t k = 0; k < W; ++k) {
            int p = row[s.referenceColumns + k];
            if (s.referenceColumns == 32 && !offset) {
                int v = p - ReferenceLevelAt(levels[r], int(k), int(W) - 1);
                p = v < 0 ? 0 : (v > 255 ? 255 : v);
            }
            work[size_t(r) * W + k] = uint8_t(p);
        }
    }
    // Offset and gain stages.
    for (size_t i = 0; i < work.size(); ++i) {
        const uint32_t r = uint32_t(i / W), k = uint32_t(i % W);
        const size_t m = size_t(w.top + r) * s.width + (w.left + k);
        int p = work[i];
        if (offset) {
            int o = offsetMap[m];
            if (s.referenceColumns == 32) {
                int ref = ReferenceLevelAt(levels[r], int(w.left + k), int(s.width) - 1);
                int mm = ref + o, v = p + 48;
                if (v <= mm) {
                    p = 0;
                } else {
                    int q = ((v - mm) * 1060) >> 10;
                    p = q > 255 ? 255 : q;
                }
            } else if (o >= p) {
                p = 0;
            } else {
                unsigned q = (unsigned(p - o) * 256u) / unsigned(256 - o);
                p = q > 255 ? 255 : int(q);
            }
        }
        if (gain) {
            unsigned g = (unsigned(p) * gainMap[m]) >> 10;
            p = g > 255 ? 255 : int(g);
        }
        work[i] = uint8_t(p);
    }
    // Row stage.
    if (s.sensorClass == 2 && w.repairRow >= 2 && int64_t(w.repairRow) <= int64_t(H) - 3) {
        const uint32_t rr = w.repairRow;
        if (w.flags & 4)
            for (uint32_t k = 0; k < W; ++k)
                work[size_t(rr) * W + k] = uint8_t((work[size_t(rr - 2) * W + k] + work[size_t(rr + 2) * W + k]) / 2);
        if (w.lowerRowsOffset != 0)
            for (uint32_t r = rr + 1; r < H; ++r)
                for (uint32_t k = 0; k < W; ++k) {
                    int64_t v = int64_t(work[size_t(r) * W + k]) + w.lowerRowsOffset;
                    work[size_t(r) * W + k] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
    }
    return work;
}

#endif
