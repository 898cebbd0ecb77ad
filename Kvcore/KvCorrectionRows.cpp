#include "KvCorrectionRows.h"

#include <cstring>

namespace {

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

// The reference of column c is start + (end - start) * c / D, truncated toward zero, with the
// pair of c's parity. The quotient is computed as (end - start) * c * (1 / D) in float with a
// nudge of 2^-13 away from zero: |(end - start) * c| < 2^24 is exact, the two roundings err by
// less than 2^-15 for quotients below 256, and a quotient that is not a whole number lies at
// least 1 / D > 2^-12 from the next one (D < 4096), so the truncation equals the exact one.
// Float keeps it free of divisions and eight columns to a vector.
constexpr float kQuotientNudge = 1.0f / 8192.0f;

struct RowReference {
    int start[2];
    int delta[2];
    float nudge[2];
    float reciprocal; // 1 / D; 0 when D is 0 (a one-pixel window: the reference is the start level)

    RowReference(const RowLevels& levels, uint32_t divisor)
    {
        start[0] = levels.startEven;
        start[1] = levels.startOdd;
        delta[0] = levels.endEven - levels.startEven;
        delta[1] = levels.endOdd - levels.startOdd;
        nudge[0] = delta[0] < 0 ? -kQuotientNudge : kQuotientNudge;
        nudge[1] = delta[1] < 0 ? -kQuotientNudge : kQuotientNudge;
        reciprocal = divisor > 0 ? 1.0f / float(divisor) : 0.0f;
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
inline void ReferenceRow(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref)
{
    for (uint32_t k = 0; k < w; ++k) {
        const uint32_t parity = k & 1;
        const int delta = ref.delta[parity];
        const int level = ref.start[parity] + int(float(delta * int(k)) * ref.reciprocal + ref.nudge[parity]);
        dst[k] = uint8_t(Clamp255(int(src[k]) - level));
    }
}

// Variant 3 offset stage: the reference of the sensor column (D = sensor width - 1) plus the
// offset, against the pixel plus 48; the difference gets the fixed gain 1060 / 1024.
template <bool kGain>
inline void ReferenceOffsetRow(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                               uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain)
{
    for (uint32_t k = 0; k < w; ++k) {
        const int column = int(firstColumn + k);
        const uint32_t parity = uint32_t(column) & 1;
        const int delta = ref.delta[parity];
        const int level = ref.start[parity] + int(float(delta * column) * ref.reciprocal + ref.nudge[parity]);
        const int above = int(src[k]) + 48 - (level + int(offset[k]));
        int t = Min255(((above > 0 ? above : 0) * 1060) >> 10);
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

#if defined(__GNUC__)
#define KV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define KV_ALWAYS_INLINE inline
#endif

KV_ALWAYS_INLINE void CorrectRowsBody(const KvCorrectionJob& job)
{
    const uint32_t w = job.width;
    const size_t rawStride = size_t(job.referenceColumns) + w;
    for (uint32_t r = 0; r < job.height; ++r) {
        const uint8_t* rawRow = job.raw + r * rawStride;
        const uint8_t* src = rawRow + job.referenceColumns;
        uint8_t* dst = job.corrected + size_t(r) * w;
        const uint8_t* offset = job.offsetMap != nullptr ? job.offsetMap + size_t(r) * job.mapStride : nullptr;
        const uint16_t* gain = job.gainMap != nullptr ? job.gainMap + size_t(r) * job.mapStride : nullptr;
        if (job.referenceColumns != 0) {
            const RowLevels levels = ComputeReferenceLevels(rawRow);
            if (offset == nullptr)
                ReferenceRow(src, dst, w, RowReference(levels, w - 1));
            else if (gain == nullptr)
                ReferenceOffsetRow<false>(src, dst, w, RowReference(levels, job.mapStride - 1), job.firstColumn,
                                          offset, nullptr);
            else
                ReferenceOffsetRow<true>(src, dst, w, RowReference(levels, job.mapStride - 1), job.firstColumn,
                                         offset, gain);
        } else if (offset == nullptr) {
            std::memcpy(dst, src, w);
        } else if (gain == nullptr) {
            OffsetRow<false>(src, dst, w, offset, nullptr);
        } else {
            OffsetRow<true>(src, dst, w, offset, gain);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KV_HAVE_AVX2_COPY 1
__attribute__((target("avx2"))) void CorrectRowsAvx2(const KvCorrectionJob& job)
{
    CorrectRowsBody(job);
}

bool ProcessorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace

void KvCorrectRowsPlain(const KvCorrectionJob& job)
{
    CorrectRowsBody(job);
}

bool KvCorrectRowsUsesAvx2()
{
#if defined(KV_HAVE_AVX2_COPY)
    static const bool hasAvx2 = ProcessorHasAvx2();
    return hasAvx2;
#else
    return false;
#endif
}

void KvCorrectRows(const KvCorrectionJob& job)
{
#if defined(KV_HAVE_AVX2_COPY)
    if (KvCorrectRowsUsesAvx2()) {
        CorrectRowsAvx2(job);
        return;
    }
#endif
    KvCorrectRowsPlain(job);
}
