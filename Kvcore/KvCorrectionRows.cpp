#include "KvCorrectionRows.h"

#include "KvReferenceSlopes.h"

#include <cstdlib>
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
// The part is the table's magnitude, negated for a falling slope.
struct RowReference {
    int startEven, startOdd;
    int signEven, signOdd;        // +1 or -1
    const uint8_t* magnitudeEven; // slope magnitude part by column
    const uint8_t* magnitudeOdd;

    RowReference(const RowLevels& levels, CReferenceSlopes& slopes)
        : startEven(levels.startEven), startOdd(levels.startOdd),
          signEven(levels.endEven < levels.startEven ? -1 : 1), signOdd(levels.endOdd < levels.startOdd ? -1 : 1),
          magnitudeEven(slopes.Magnitudes(levels.endEven - levels.startEven)),
          magnitudeOdd(slopes.Magnitudes(levels.endOdd - levels.startOdd))
    {
    }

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
            Rows::Reference(src, dst, w, ref, job.firstColumn);
        else if (job.gainMap == nullptr)
            Rows::template ReferenceOffset<false>(src, dst, w, ref, job.firstColumn,
                                                  job.offsetMap + size_t(r) * job.mapStride, nullptr);
        else
            Rows::template ReferenceOffset<true>(src, dst, w, ref, job.firstColumn,
                                                 job.offsetMap + size_t(r) * job.mapStride,
                                                 job.gainMap + size_t(r) * job.mapStride);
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
        if (job.offsetMap == nullptr) {
            std::memcpy(dst, src, w);
            continue;
        }
        const size_t mapRow = size_t(r) * job.mapStride;
        const bool stepped = job.offsetStepsLow != nullptr;
        const uint8_t* stepsLow = stepped ? job.offsetStepsLow + mapRow : nullptr;
        const uint8_t* stepsHigh = stepped ? job.offsetStepsHigh + mapRow : nullptr;
        if (job.gainMap == nullptr)
            Rows::template Offset<false>(src, dst, w, job.offsetMap + mapRow, stepsLow, stepsHigh, nullptr);
        else
            Rows::template Offset<true>(src, dst, w, job.offsetMap + mapRow, stepsLow, stepsHigh,
                                        job.gainMap + mapRow);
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

const StepTables& Steps()
{
    static const StepTables tables;
    return tables;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KV_HAVE_AVX2_COPY 1
#define KV_AVX2 __attribute__((target("avx2")))

// 32 pixels at a time; the last pixels of a row go the plain way. Where 16-bit lanes are needed
// they interleave bytes within each 128-bit half (pixels 0-7 and 16-23, then 8-15 and 24-31),
// which the final pack undoes; 16-bit gains are loaded in the same order.
struct Avx2Rows {
    // Bytes 0xFF in the lanes of odd columns, for a block starting at a column of that parity.
    KV_AVX2 static __m256i OddColumnBytes(uint32_t firstColumn)
    {
        const __m256i evenFirst = _mm256_set1_epi16(int16_t(0xFF00));
        return (firstColumn & 1) != 0 ? _mm256_xor_si256(evenFirst, _mm256_set1_epi8(-1)) : evenFirst;
    }

    // Per byte: the even-column value in even-column lanes, the odd one in the others.
    KV_AVX2 static __m256i ByParity(int even, int odd, __m256i oddColumns)
    {
        return _mm256_blendv_epi8(_mm256_set1_epi8(char(even)), _mm256_set1_epi8(char(odd)), oddColumns);
    }

    // The slope magnitude parts of 32 columns from c on, each from its parity's table row.
    KV_AVX2 static __m256i Magnitudes(const RowReference& ref, uint32_t c, __m256i oddColumns)
    {
        return _mm256_blendv_epi8(Load32(ref.magnitudeEven + c), Load32(ref.magnitudeOdd + c), oddColumns);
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

    // Variant 3 without the offset stage, in bytes: with A = p -sat start and B = start -sat p (one
    // of them 0) and m the magnitude part, p - (start + m) clamped is A -sat m, and p - (start - m)
    // clamped is (A +sat m) -sat B. Both are (A +sat F) -sat (B +sat R) with F = m, R = 0 for a
    // falling slope and F = 0, R = m for a rising one.
    KV_AVX2 static void Reference(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                  uint32_t firstColumn)
    {
        const __m256i oddColumns = OddColumnBytes(firstColumn);
        const __m256i starts = ByParity(ref.startEven, ref.startOdd, oddColumns);
        const __m256i falling = ByParity(ref.signEven < 0 ? -1 : 0, ref.signOdd < 0 ? -1 : 0, oddColumns);
        uint32_t k = 0;
        for (; k + 32 <= w; k += 32) {
            const __m256i p = Load32(src + k);
            const __m256i m = Magnitudes(ref, firstColumn + k, oddColumns);
            const __m256i above = _mm256_adds_epu8(_mm256_subs_epu8(p, starts), _mm256_and_si256(m, falling));
            const __m256i below = _mm256_adds_epu8(_mm256_subs_epu8(starts, p), _mm256_andnot_si256(falling, m));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k), _mm256_subs_epu8(above, below));
        }
        ReferenceRow(src + k, dst + k, w - k, ref, firstColumn + k);
    }

    // The two gain vectors of 32 pixels in the interleaved order.
    KV_AVX2 static __m256i GainHalf(const uint16_t* g, bool high)
    {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g + 16));
        return high ? _mm256_permute2x128_si256(first, second, 0x31) : _mm256_permute2x128_si256(first, second, 0x20);
    }

    // 16-bit lanes of byte pairs (a, b), from the low or high bytes of each 128-bit half.
    KV_AVX2 static __m256i Interleave(__m256i a, __m256i b, bool high)
    {
        return high ? _mm256_unpackhi_epi8(a, b) : _mm256_unpacklo_epi8(a, b);
    }

    // Variant 3 offset stage on 16 of 32 pixels, in units of 1/32: the pixel less its offset, and
    // the reference (start plus or minus the magnitude part) less 48, each come from one
    // multiply-add of byte pairs. The pair (magnitude, |start - 48|) is weighted (-32 x sign,
    // -32 or 32 by the sign of start - 48). All sums stay within -22944..17856, so a signed high
    // multiply by 2120 gives (above x 1060) >> 10, negative where above is, which the pack to
    // bytes turns into 0.
    template <bool kGain, bool kHigh>
    KV_AVX2 static __m256i ReferenceOffset16(__m256i p, __m256i offsets, __m256i magnitudes, __m256i levels,
                                             __m256i referenceWeights, const uint16_t* gain)
    {
        const __m256i pixelWeights = _mm256_set1_epi16(int16_t(0xE020)); // bytes 32, -32
        const __m256i above =
            _mm256_add_epi16(_mm256_maddubs_epi16(Interleave(p, offsets, kHigh), pixelWeights),
                             _mm256_maddubs_epi16(Interleave(magnitudes, levels, kHigh), referenceWeights));
        __m256i t = _mm256_mulhi_epi16(above, _mm256_set1_epi16(2120));
        if (kGain)
            t = Gain(_mm256_max_epi16(_mm256_min_epi16(t, _mm256_set1_epi16(255)), _mm256_setzero_si256()),
                     GainHalf(gain, kHigh));
        return t;
    }

    // The weights of one parity's (magnitude, level) pair; its level byte is |start - 48|.
    KV_AVX2 static __m256i ReferenceWeights(int sign, int start)
    {
        const int magnitudeWeight = sign < 0 ? 32 : -32;
        const int levelWeight = start >= 48 ? -32 : 32;
        return _mm256_set1_epi16(int16_t(uint32_t(levelWeight & 0xFF) << 8 | uint32_t(magnitudeWeight & 0xFF)));
    }

    template <bool kGain>
    KV_AVX2 static void ReferenceOffset(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                        uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain)
    {
        const __m256i oddColumns = OddColumnBytes(firstColumn);
        const auto level = [](int start) { return start >= 48 ? start - 48 : 48 - start; };
        const __m256i levels = ByParity(level(ref.startEven), level(ref.startOdd), oddColumns);
        // The 16-bit lane of a pair holds one pixel, so lanes alternate parity as the bytes do.
        const __m256i oddLanes = (firstColumn & 1) != 0
                                     ? _mm256_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0)
                                     : _mm256_setr_epi16(0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1);
        const __m256i referenceWeights = _mm256_blendv_epi8(ReferenceWeights(ref.signEven, ref.startEven),
                                                            ReferenceWeights(ref.signOdd, ref.startOdd), oddLanes);
        uint32_t k = 0;
        for (; k + 32 <= w; k += 32) {
            const __m256i p = Load32(src + k), o = Load32(offset + k);
            const __m256i m = Magnitudes(ref, firstColumn + k, oddColumns);
            const uint16_t* g = kGain ? gain + k : nullptr;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k),
                                _mm256_packus_epi16(ReferenceOffset16<kGain, false>(p, o, m, levels, referenceWeights, g),
                                                    ReferenceOffset16<kGain, true>(p, o, m, levels, referenceWeights, g)));
        }
        ReferenceOffsetRow<kGain>(src + k, dst + k, w - k, ref, firstColumn + k, offset + k,
                                  kGain ? gain + k : nullptr);
    }

    // Variants 1 and 2: q = 256 - o, d = max(p - o, 0) <= q - 1, so 256 d / q < 256 and needs no
    // clamp. e = mulhi(256 d, ceil(65536 / q)) is the quotient floor(256 d / q) or one more (the
    // step errs by less than 256 d / 65536 < 1); 256 d - e q is then the remainder (0..q - 1) or
    // the remainder less q, and only in the second case negative: its sign bit is the correction.
    // Both products stay below 2^16, and the difference in -256..255 reads right as 16-bit signed.
    // The byte pairs (o, 0xFF), (0, d) and (low, high) are -q, 256 d and the step.
    template <bool kGain, bool kHigh>
    KV_AVX2 static __m256i Offset16(__m256i differences, __m256i offsets, __m256i stepsLow, __m256i stepsHigh,
                                    const uint16_t* gain)
    {
        const __m256i minusQ = Interleave(offsets, _mm256_set1_epi8(-1), kHigh);
        const __m256i numerator = Interleave(_mm256_setzero_si256(), differences, kHigh);
        const __m256i estimate = _mm256_mulhi_epu16(numerator, Interleave(stepsLow, stepsHigh, kHigh));
        const __m256i remainder = _mm256_add_epi16(numerator, _mm256_mullo_epi16(estimate, minusQ));
        __m256i t = _mm256_add_epi16(estimate, _mm256_srai_epi16(remainder, 15));
        if (kGain)
            t = Gain(t, GainHalf(gain, kHigh));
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

#define KV_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

// The offset stage of variants 1 and 2 64 pixels at a time: the steps are looked up in registers
// by byte permutes of the step tables instead of read from planes, so a frame reads nothing but
// its pixels and offsets. The same arithmetic and lane order as Offset16.
struct Avx512Rows {
    KV_AVX512 static __m512i Interleave(__m512i a, __m512i b, bool high)
    {
        return high ? _mm512_unpackhi_epi8(a, b) : _mm512_unpacklo_epi8(a, b);
    }

    template <bool kGain, bool kHigh>
    KV_AVX512 static __m512i Offset32(__m512i differences, __m512i offsets, __m512i stepsLow, __m512i stepsHigh,
                                      const uint16_t* gain)
    {
        const __m512i minusQ = Interleave(offsets, _mm512_set1_epi8(-1), kHigh);
        const __m512i numerator = Interleave(_mm512_setzero_si512(), differences, kHigh);
        const __m512i estimate = _mm512_mulhi_epu16(numerator, Interleave(stepsLow, stepsHigh, kHigh));
        const __m512i remainder = _mm512_add_epi16(numerator, _mm512_mullo_epi16(estimate, minusQ));
        __m512i t = _mm512_add_epi16(estimate, _mm512_srai_epi16(remainder, 15));
        if (kGain) {
            // The gains of the pixels in these lanes: the even or odd 128-bit quarters of the 64.
            const __m512i g = _mm512_shuffle_i64x2(_mm512_loadu_si512(gain), _mm512_loadu_si512(gain + 32),
                                                   kHigh ? 0xDD : 0x88);
            t = _mm512_or_si512(_mm512_slli_epi16(_mm512_mulhi_epu16(t, g), 6),
                                _mm512_srli_epi16(_mm512_mullo_epi16(t, g), 10));
        }
        return t;
    }

    template <bool kGain>
    KV_AVX512 static void Offset(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset, const uint8_t*,
                                 const uint8_t*, const uint16_t* gain)
    {
        const StepTables& steps = Steps();
        const __m512i low0 = _mm512_load_si512(steps.low), low1 = _mm512_load_si512(steps.low + 64);
        const __m512i low2 = _mm512_load_si512(steps.low + 128), low3 = _mm512_load_si512(steps.low + 192);
        const __m512i high2 = _mm512_load_si512(steps.high + 128), high3 = _mm512_load_si512(steps.high + 192);
        uint32_t k = 0;
        for (; k + 64 <= w; k += 64) {
            const __m512i offsets = _mm512_loadu_si512(offset + k);
            const __m512i differences = _mm512_subs_epu8(_mm512_loadu_si512(src + k), offsets);
            // Offsets below 128 select from the first two tables, where every high byte is 1.
            __m512i low = _mm512_permutex2var_epi8(low0, offsets, low1);
            __m512i high = _mm512_set1_epi8(1);
            const __mmask64 large = _mm512_movepi8_mask(offsets);
            if (large != 0) {
                low = _mm512_mask_blend_epi8(large, low, _mm512_permutex2var_epi8(low2, offsets, low3));
                high = _mm512_mask_blend_epi8(large, high, _mm512_permutex2var_epi8(high2, offsets, high3));
            }
            const uint16_t* g = kGain ? gain + k : nullptr;
            _mm512_storeu_si512(dst + k,
                                _mm512_packus_epi16(Offset32<kGain, false>(differences, offsets, low, high, g),
                                                    Offset32<kGain, true>(differences, offsets, low, high, g)));
        }
        OffsetRow<kGain>(src + k, dst + k, w - k, offset + k, kGain ? gain + k : nullptr);
    }
};

// Variants 1 and 2 only: variant 3 runs the AVX2 copy.
KV_AVX512 void CorrectOffsetRowsAvx512(const KvCorrectionJob& job)
{
    CorrectOffsetRows<Avx512Rows>(job);
}
#endif

bool ProcessorRuns(KvRowsCopy copy)
{
#if defined(KV_HAVE_AVX2_COPY)
    __builtin_cpu_init();
    if (copy == KvRowsCopy::Avx2)
        return __builtin_cpu_supports("avx2");
    if (copy == KvRowsCopy::Avx512)
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
#endif
    return copy == KvRowsCopy::Plain;
}

// The fastest copy the processor runs, or a slower one named by KV_CORRECTION_COPY ("plain" or
// "avx2"): for comparing the copies on one machine, or to rule a vector copy out when looking
// into a problem. A copy the processor cannot run is never chosen.
KvRowsCopy CopyToUse()
{
    const char* wanted = std::getenv("KV_CORRECTION_COPY");
    const bool plainWanted = wanted != nullptr && std::strcmp(wanted, "plain") == 0;
    const bool avx2Wanted = wanted != nullptr && std::strcmp(wanted, "avx2") == 0;
    if (!plainWanted && !avx2Wanted && ProcessorRuns(KvRowsCopy::Avx512))
        return KvRowsCopy::Avx512;
    return !plainWanted && ProcessorRuns(KvRowsCopy::Avx2) ? KvRowsCopy::Avx2 : KvRowsCopy::Plain;
}

} // namespace

bool KvRowsCopyAvailable(KvRowsCopy copy)
{
    return ProcessorRuns(copy);
}

KvRowsCopy KvRowsCopyInUse()
{
    static const KvRowsCopy copy = CopyToUse();
    return copy;
}

const char* KvRowsCopyName(KvRowsCopy copy)
{
    return copy == KvRowsCopy::Avx512 ? "AVX-512" : (copy == KvRowsCopy::Avx2 ? "AVX2" : "plain");
}

void KvDeriveOffsetSteps(const uint8_t* offsets, uint8_t* stepsLow, uint8_t* stepsHigh, size_t count)
{
    const StepTables& steps = Steps();
    for (size_t i = 0; i < count; ++i) {
        stepsLow[i] = steps.low[offsets[i]];
        stepsHigh[i] = steps.high[offsets[i]];
    }
}

void KvCorrectRowsWith(KvRowsCopy copy, const KvCorrectionJob& job)
{
#if defined(KV_HAVE_AVX2_COPY)
    if (copy == KvRowsCopy::Avx512 && job.referenceColumns == 0) {
        CorrectOffsetRowsAvx512(job);
        return;
    }
    if (copy != KvRowsCopy::Plain) {
        CorrectRowsAvx2(job);
        return;
    }
#endif
    CorrectRowsBody<PlainRows>(job);
}

void KvCorrectRows(const KvCorrectionJob& job)
{
    KvCorrectRowsWith(KvRowsCopyInUse(), job);
}

KvCorrectionJob KvJobRows(const KvCorrectionJob& job, uint32_t first, uint32_t count)
{
    KvCorrectionJob rows = job;
    const size_t mapStart = size_t(first) * job.mapStride;
    rows.raw = job.raw + size_t(first) * (size_t(job.referenceColumns) + job.width);
    rows.corrected = job.corrected + size_t(first) * job.width;
    rows.height = count;
    if (job.offsetMap != nullptr)
        rows.offsetMap = job.offsetMap + mapStart;
    if (job.gainMap != nullptr)
        rows.gainMap = job.gainMap + mapStart;
    if (job.offsetStepsLow != nullptr) {
        rows.offsetStepsLow = job.offsetStepsLow + mapStart;
        rows.offsetStepsHigh = job.offsetStepsHigh + mapStart;
    }
    return rows;
}
