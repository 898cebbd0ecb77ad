// The AVX-512 copy of the offset stage of variants 1 and 2, compiled for AVX-512 BW and VBMI
// whatever the build's target and run only where the processor reports them.
#include "KvCorrectionKernels.h"

#if defined(KV_HAVE_VECTOR_COPIES)
#include <immintrin.h>

#define KV_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

namespace KvKernels {
namespace {

// The offset stage of variants 1 and 2 64 pixels at a time: the steps are looked up in registers
// by byte permutes of the step tables instead of read from planes, so a frame reads nothing but
// its pixels and offsets. The same arithmetic and lane order as the AVX2 copy's Offset16.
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


} // namespace

KV_AVX512 void CorrectOffsetRowsAvx512(const KvCorrectionJob& job)
{
    CorrectOffsetRows<Avx512Rows>(job);
}

} // namespace KvKernels
#endif
