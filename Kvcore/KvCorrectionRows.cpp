#include "KvCorrectionRows.h"

#include "KvReferenceSlopes.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// The reference of column c: the start level plus the slope part, with the pair of c's parity.
// Selected rather than indexed by parity, so that the loops below vectorise.
struct RowReference {
    int startEven, startOdd;
    const int16_t* slopeEven; // slope part by column
    const int16_t* slopeOdd;

    RowReference(const RowLevels& levels, CReferenceSlopes& slopes)
        : startEven(levels.startEven), startOdd(levels.startOdd),
          slopeEven(slopes.Row(levels.endEven - levels.startEven)), slopeOdd(slopes.Row(levels.endOdd - levels.startOdd))
    {
    }

    // Both rows are read for every column (a load under a condition does not vectorise).
    int At(uint32_t column) const
    {
        const int even = startEven + slopeEven[column];
        const int odd = startOdd + slopeOdd[column];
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

#if defined(__GNUC__)
#define KV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define KV_ALWAYS_INLINE inline
#endif

struct PlainRows {
    static void Reference(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref, uint32_t firstColumn)
    {
        ReferenceRow(src, dst, w, ref, firstColumn);
    }
    template <bool kGain>
    static void ReferenceOffset(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain)
    {
        ReferenceOffsetRow<kGain>(src, dst, w, ref, firstColumn, offset, gain);
    }
    template <bool kGain>
    static void Offset(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset, const uint8_t*,
                       const uint8_t*, const uint16_t* gain)
    {
        OffsetRow<kGain>(src, dst, w, offset, gain);
    }
};

template <class Rows>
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
            const RowReference ref(ComputeReferenceLevels(rawRow), *job.slopes);
            if (offset == nullptr)
                Rows::Reference(src, dst, w, ref, job.firstColumn);
            else if (gain == nullptr)
                Rows::template ReferenceOffset<false>(src, dst, w, ref, job.firstColumn, offset, nullptr);
            else
                Rows::template ReferenceOffset<true>(src, dst, w, ref, job.firstColumn, offset, gain);
        } else if (offset == nullptr) {
            std::memcpy(dst, src, w);
        } else {
            const bool stepped = job.offsetStepsLow != nullptr;
            const uint8_t* stepsLow = stepped ? job.offsetStepsLow + size_t(r) * job.mapStride : nullptr;
            const uint8_t* stepsHigh = stepped ? job.offsetStepsHigh + size_t(r) * job.mapStride : nullptr;
            if (gain == nullptr)
                Rows::template Offset<false>(src, dst, w, offset, stepsLow, stepsHigh, nullptr);
            else
                Rows::template Offset<true>(src, dst, w, offset, stepsLow, stepsHigh, gain);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KV_HAVE_AVX2_COPY 1
#define KV_AVX2 __attribute__((target("avx2")))

// Variant-3 rows 32 pixels at a time in 16-bit lanes; the last pixels of a row go the plain way.
struct Avx2Rows {
    // The references of columns c to c + 15 less a bias: the slope parts of each lane's parity
    // plus starts, the start levels less the bias laid out by lane parity (StartsByLane).
    KV_AVX2 static __m256i Levels(const RowReference& ref, uint32_t c, __m256i starts, __m256i oddLanes)
    {
        const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ref.slopeEven + c));
        const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ref.slopeOdd + c));
        return _mm256_add_epi16(_mm256_blendv_epi8(even, odd, oddLanes), starts);
    }

    KV_AVX2 static __m256i StartsByLane(const RowReference& ref, int bias, __m256i oddLanes)
    {
        return _mm256_blendv_epi8(_mm256_set1_epi16(int16_t(ref.startEven - bias)),
                                  _mm256_set1_epi16(int16_t(ref.startOdd - bias)), oddLanes);
    }

    KV_AVX2 static __m256i OddLanes(uint32_t firstColumn)
    {
        return (firstColumn & 1) != 0 ? _mm256_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0)
                                       : _mm256_setr_epi16(0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1);
    }

    KV_AVX2 static __m256i Widen(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }

    // Two vectors of 16 values to 32 bytes, each value clamped to 0..255.
    KV_AVX2 static void Store(uint8_t* dst, __m256i a, __m256i b)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }

    KV_AVX2 static __m256i Load32(const uint8_t* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }

    // min(255, (t x g) >> 10) for t <= 255: the 32-bit product from its two 16-bit halves.
    KV_AVX2 static __m256i Gain(__m256i t, __m256i gain)
    {
        const __m256i low = _mm256_mullo_epi16(t, gain);
        const __m256i high = _mm256_mulhi_epu16(t, gain); // at most 254
        return _mm256_or_si256(_mm256_slli_epi16(high, 6), _mm256_srli_epi16(low, 10));
    }

    KV_AVX2 static void Reference(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                  uint32_t firstColumn)
    {
        const __m256i oddLanes = OddLanes(firstColumn);
        const __m256i starts = StartsByLane(ref, 0, oddLanes);
        uint32_t k = 0;
        for (; k + 32 <= w; k += 32) {
            const uint32_t c = firstColumn + k;
            const __m256i a = _mm256_sub_epi16(Widen(src + k), Levels(ref, c, starts, oddLanes));
            const __m256i b = _mm256_sub_epi16(Widen(src + k + 16), Levels(ref, c + 16, starts, oddLanes));
            Store(dst + k, a, b);
        }
        ReferenceRow(src + k, dst + k, w - k, ref, firstColumn + k);
    }

    template <bool kGain>
    KV_AVX2 static __m256i ReferenceOffset16(const uint8_t* src, const uint8_t* offset, const uint16_t* gain,
                                             __m256i levelLess48)
    {
        const __m256i above = _mm256_sub_epi16(Widen(src), _mm256_add_epi16(levelLess48, Widen(offset)));
        const __m256i positive = _mm256_max_epi16(above, _mm256_setzero_si256());
        // (positive x 1060) >> 10 = positive + (positive x 36) >> 10, which stays in 16 bits.
        __m256i t = _mm256_add_epi16(positive, _mm256_srli_epi16(_mm256_mullo_epi16(positive, _mm256_set1_epi16(36)), 10));
        if (kGain)
            t = Gain(_mm256_min_epi16(t, _mm256_set1_epi16(255)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gain)));
        return t;
    }

    template <bool kGain>
    KV_AVX2 static void ReferenceOffset(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                        uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain)
    {
        const __m256i oddLanes = OddLanes(firstColumn);
        const __m256i starts = StartsByLane(ref, 48, oddLanes); // the pixel's +48 moved to the reference
        uint32_t k = 0;
        for (; k + 32 <= w; k += 32) {
            const uint32_t c = firstColumn + k;
            const __m256i a = ReferenceOffset16<kGain>(src + k, offset + k, kGain ? gain + k : nullptr,
                                                       Levels(ref, c, starts, oddLanes));
            const __m256i b = ReferenceOffset16<kGain>(src + k + 16, offset + k + 16, kGain ? gain + k + 16 : nullptr,
                                                       Levels(ref, c + 16, starts, oddLanes));
            Store(dst + k, a, b);
        }
        ReferenceOffsetRow<kGain>(src + k, dst + k, w - k, ref, firstColumn + k, offset + k,
                                  kGain ? gain + k : nullptr);
    }

    // Variants 1 and 2: q = 256 - o, d = max(p - o, 0) <= q - 1, so 256 d / q < 256 and needs no
    // clamp. e = mulhi(256 d, ceil(65536 / q)) is the quotient floor(256 d / q) or one more (the
    // step errs by less than 256 d / 65536 < 1); 256 d - e q is then the remainder (0..q - 1) or
    // the remainder less q, and only in the second case negative: its sign bit is the correction.
    // Both products stay below 2^16, and the difference in -256..255 reads right as 16-bit signed.
    // The 16-bit lanes interleave bytes within each 128-bit half (pixels 0-7 and 16-23, then 8-15
    // and 24-31), which the final pack undoes; gains are loaded in the same order.
    template <bool kGain, bool kHigh>
    KV_AVX2 static __m256i Offset16(__m256i differences, __m256i offsets, __m256i stepsLow, __m256i stepsHigh,
                                    const uint16_t* gain)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i o = kHigh ? _mm256_unpackhi_epi8(offsets, zero) : _mm256_unpacklo_epi8(offsets, zero);
        const __m256i numerator = kHigh ? _mm256_unpackhi_epi8(zero, differences) : _mm256_unpacklo_epi8(zero, differences);
        const __m256i steps = kHigh ? _mm256_unpackhi_epi8(stepsLow, stepsHigh) : _mm256_unpacklo_epi8(stepsLow, stepsHigh);
        const __m256i q = _mm256_sub_epi16(_mm256_set1_epi16(256), o);
        const __m256i estimate = _mm256_mulhi_epu16(numerator, steps);
        const __m256i remainder = _mm256_sub_epi16(numerator, _mm256_mullo_epi16(estimate, q));
        __m256i t = _mm256_sub_epi16(estimate, _mm256_srli_epi16(remainder, 15));
        if (kGain) {
            const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gain));
            const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(gain + 16));
            t = Gain(t, kHigh ? _mm256_permute2x128_si256(first, second, 0x31)
                              : _mm256_permute2x128_si256(first, second, 0x20));
        }
        return t;
    }

    template <bool kGain>
    KV_AVX2 static void Offset(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset,
                               const uint8_t* stepsLow, const uint8_t* stepsHigh, const uint16_t* gain)
    {
        uint32_t k = 0;
        if (stepsLow != nullptr) {
            for (; k + 32 <= w; k += 32) {
                const __m256i offsets = Load32(offset + k);
                const __m256i differences = _mm256_subs_epu8(Load32(src + k), offsets);
                // Below offset 128 every step lies in 256..509, high byte 1: a camera's dark
                // offsets are small, so the high plane is read only for blocks that need it.
                const __m256i low = Load32(stepsLow + k);
                __m256i high = _mm256_set1_epi8(1);
                if (_mm256_movemask_epi8(offsets) != 0)
                    high = Load32(stepsHigh + k);
                const uint16_t* g = kGain ? gain + k : nullptr;
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k),
                                    _mm256_packus_epi16(Offset16<kGain, false>(differences, offsets, low, high, g),
                                                        Offset16<kGain, true>(differences, offsets, low, high, g)));
            }
        }
        OffsetRow<kGain>(src + k, dst + k, w - k, offset + k, kGain ? gain + k : nullptr);
    }
};

KV_AVX2 void CorrectRowsAvx2(const KvCorrectionJob& job)
{
    CorrectRowsBody<Avx2Rows>(job);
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
    CorrectRowsBody<PlainRows>(job);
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

void KvDeriveOffsetSteps(const uint8_t* offsets, uint8_t* stepsLow, uint8_t* stepsHigh, size_t count)
{
    uint8_t low[256], high[256];
    for (uint32_t o = 0; o < 256; ++o) {
        const uint32_t step = o == 255 ? 65535 : (65536 + (256 - o) - 1) / (256 - o);
        low[o] = uint8_t(step);
        high[o] = uint8_t(step >> 8);
    }
    for (size_t i = 0; i < count; ++i) {
        stepsLow[i] = low[offsets[i]];
        stepsHigh[i] = high[offsets[i]];
    }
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
