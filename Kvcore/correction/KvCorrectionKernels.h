// The building blocks of the per-pixel correction stages shared by their copies (plain C++,
// AVX2, AVX-512): the row reference of variant 3, the plain row functions, the row loops that a
// copy fills with its row functions, the row stage's shift, and the step tables of the offset
// stage.
#ifndef KV_CORRECTION_KERNELS_H
#define KV_CORRECTION_KERNELS_H

#include "KvCorrectionRows.h"
#include "KvReferenceSlopes.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define KV_HAVE_VECTOR_COPIES 1
#endif

namespace KvKernels {

// Dark levels of one raw row from its reference bytes: even and odd columns, at the start (bytes
// 0 to 9) and at the end (bytes 14 to 23) of the row; the row's other reference bytes are unused.
struct RowLevels {
    int startEven, startOdd, endEven, endOdd;
};

inline RowLevels ComputeReferenceLevels(const uint8_t* r)
{
    return {KvRobustMean5(r[0], r[2], r[4], r[6], r[8]), KvRobustMean5(r[1], r[3], r[5], r[7], r[9]),
            KvRobustMean5(r[14], r[16], r[18], r[20], r[22]), KvRobustMean5(r[15], r[17], r[19], r[21], r[23])};
}

// The reference of column c: the start level plus the slope part, with the pair of c's parity.
// The part is the table's magnitude, negated for a falling slope.
struct RowReference {
    int startEven, startOdd;
    int signEven, signOdd;        // +1 or -1
    const uint8_t* magnitudeEven; // slope magnitude part by column
    const uint8_t* magnitudeOdd;

    RowReference(const RowLevels& levels, CReferenceSlopes& slopes)
        : startEven(levels.startEven), startOdd(levels.startOdd), signEven(levels.endEven < levels.startEven ? -1 : 1),
          signOdd(levels.endOdd < levels.startOdd ? -1 : 1),
          magnitudeEven(slopes.Magnitudes(levels.endEven - levels.startEven)),
          magnitudeOdd(slopes.Magnitudes(levels.endOdd - levels.startOdd))
    {}

    // Both parities are computed for every column and one selected, so that the loops vectorise.
    int At(uint32_t column) const
    {
        const int even = startEven + signEven * magnitudeEven[column];
        const int odd = startOdd + signOdd * magnitudeOdd[column];
        return (column & 1) != 0 ? odd : even;
    }
};

inline int Clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline int Min255(int v)
{
    return v > 255 ? 255 : v;
}

// Variant 3 without the offset stage: pixel minus the reference of its window column, D = W - 1.
inline void ReferenceRow(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref, uint32_t firstColumn)
{
    for (uint32_t k = 0; k < w; ++k)
        dst[k] = uint8_t(Clamp255(int(src[k]) - ref.At(firstColumn + k)));
}

// Variant 3 offset stage: the reference of the sensor column (D = sensor width - 1) plus the
// offset, against the pixel plus 48; the difference gets the fixed gain 1060 / 1024.
template <bool kGain>
inline void ReferenceOffsetRow(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                               uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain)
{
    for (uint32_t k = 0; k < w; ++k) {
        const int above = int(src[k]) + 48 - (ref.At(firstColumn + k) + int(offset[k]));
        const int positive = above > 0 ? above : 0;
        int t = Min255(positive + ((positive * 36) >> 10)); // (positive x 1060) >> 10
        if (kGain)
            t = Min255(int((uint32_t(t) * gain[k]) >> 10));
        dst[k] = uint8_t(t);
    }
}

// Variants 1 and 2 offset stage: (p - o) * 256 / (256 - o), 0 when o >= p. The quotient of two
// floats is correctly rounded, and for numerators below 2^16 and divisors up to 256 it never
// crosses a whole number, so truncating it gives the integer division's result.
template <bool kGain>
inline void OffsetRow(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset, const uint16_t* gain)
{
    for (uint32_t k = 0; k < w; ++k) {
        const int o = offset[k];
        const int difference = int(src[k]) - o;
        int t = Clamp255(int(float(difference * 256) / float(256 - o)));
        if (kGain)
            t = Min255(int((uint32_t(t) * gain[k]) >> 10));
        dst[k] = uint8_t(t);
    }
}

// Adds shift (-255..255) to every pixel, clamped to 0..255; written as the saturating byte
// additions and subtractions that compilers turn into the vector instructions of the copy that
// inlines it.
inline void ShiftPixels(uint8_t* pixels, size_t count, int shift)
{
    if (shift >= 0) {
        const uint32_t up = uint32_t(shift);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = pixels[i] + up;
            pixels[i] = uint8_t(v > 255 ? 255 : v);
        }
    } else {
        const uint8_t down = uint8_t(-shift);
        for (size_t i = 0; i < count; ++i)
            pixels[i] = uint8_t(pixels[i] > down ? pixels[i] - down : 0);
    }
}

#if defined(__GNUC__)
#define KV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define KV_ALWAYS_INLINE inline
#endif

// A copy's row functions each correct one row. Their last argument is the job's shift: a copy with
// kShiftsOnStore applies it as it stores the row; the row loops shift the rows of the others.
struct PlainRows {
    static constexpr bool kShiftsOnStore = false;

    static void Reference(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref, uint32_t firstColumn,
                          int)
    {
        ReferenceRow(src, dst, w, ref, firstColumn);
    }
    template <bool kGain>
    static void ReferenceOffset(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain, int)
    {
        ReferenceOffsetRow<kGain>(src, dst, w, ref, firstColumn, offset, gain);
    }
    template <bool kGain>
    static void Offset(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset, const uint8_t*,
                       const uint8_t*, const uint16_t* gain, int)
    {
        OffsetRow<kGain>(src, dst, w, offset, gain);
    }
};

// Variant 3: every row against the reference levels from its own reference bytes.
template <class Rows>
KV_ALWAYS_INLINE void CorrectReferencedRows(const KvCorrectionJob& job)
{
    const uint32_t w = job.width;
    const size_t rawStride = size_t(job.referenceColumns) + w;
    for (uint32_t r = 0; r < job.height; ++r) {
        const uint8_t* rawRow = job.raw + r * rawStride;
        const uint8_t* src = rawRow + job.referenceColumns;
        uint8_t* dst = job.corrected + size_t(r) * w;
        const RowReference ref(ComputeReferenceLevels(rawRow), *job.slopes);
        if (job.offsetMap == nullptr)
            Rows::Reference(src, dst, w, ref, job.firstColumn, job.shift);
        else if (job.gainMap == nullptr)
            Rows::template ReferenceOffset<false>(src, dst, w, ref, job.firstColumn,
                                                  job.offsetMap + size_t(r) * job.mapStride, nullptr, job.shift);
        else
            Rows::template ReferenceOffset<true>(src, dst, w, ref, job.firstColumn,
                                                 job.offsetMap + size_t(r) * job.mapStride,
                                                 job.gainMap + size_t(r) * job.mapStride, job.shift);
        if (!Rows::kShiftsOnStore && job.shift != 0)
            ShiftPixels(dst, w, job.shift);
    }
}

// Variants 1 and 2: the pixels as they are, or through the offset stage.
template <class Rows>
KV_ALWAYS_INLINE void CorrectOffsetRows(const KvCorrectionJob& job)
{
    const uint32_t w = job.width;
    for (uint32_t r = 0; r < job.height; ++r) {
        const uint8_t* src = job.raw + size_t(r) * w;
        uint8_t* dst = job.corrected + size_t(r) * w;
        const size_t mapRow = size_t(r) * job.mapStride;
        const bool stepped = job.offsetStepsLow != nullptr;
        const uint8_t* stepsLow = stepped ? job.offsetStepsLow + mapRow : nullptr;
        // A row whose offsets all lie below 128 has no high step byte but 1: no plane to read.
        const bool highRow = stepped && (job.offsetRowsReach128 == nullptr || job.offsetRowsReach128[r] != 0);
        const uint8_t* stepsHigh = highRow ? job.offsetStepsHigh + mapRow : nullptr;
        if (job.offsetMap == nullptr) {
            std::memcpy(dst, src, w);
            if (job.shift != 0)
                ShiftPixels(dst, w, job.shift);
            continue;
        }
        if (job.gainMap == nullptr)
            Rows::template Offset<false>(src, dst, w, job.offsetMap + mapRow, stepsLow, stepsHigh, nullptr, job.shift);
        else
            Rows::template Offset<true>(src, dst, w, job.offsetMap + mapRow, stepsLow, stepsHigh, job.gainMap + mapRow,
                                        job.shift);
        if (!Rows::kShiftsOnStore && job.shift != 0)
            ShiftPixels(dst, w, job.shift);
    }
}

template <class Rows>
KV_ALWAYS_INLINE void CorrectRowsBody(const KvCorrectionJob& job)
{
    if (job.referenceColumns != 0)
        CorrectReferencedRows<Rows>(job);
    else
        CorrectOffsetRows<Rows>(job);
}

// The step ceil(65536 / (256 - o)) of every offset o, 65535 for o = 255, split into bytes.
struct StepTables {
    alignas(64) uint8_t low[256];
    alignas(64) uint8_t high[256];

    StepTables()
    {
        for (uint32_t o = 0; o < 256; ++o) {
            const uint32_t step = o == 255 ? 65535 : (65536 + (256 - o) - 1) / (256 - o);
            low[o] = uint8_t(step);
            high[o] = uint8_t(step >> 8);
        }
    }
};

inline const StepTables& Steps()
{
    static const StepTables tables;
    return tables;
}

#if defined(KV_HAVE_VECTOR_COPIES)
void CorrectRowsAvx2(const KvCorrectionJob& job);
void CorrectRowsAvx512(const KvCorrectionJob& job);
#endif

} // namespace KvKernels

#endif
