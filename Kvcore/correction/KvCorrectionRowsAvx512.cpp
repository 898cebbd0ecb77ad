// The AVX-512 copy of the per-pixel stages, compiled for AVX-512 BW and VBMI whatever the build's
// target and run only where the processor reports them.
#include "KvCorrectionKernels.h"

#if defined(KV_HAVE_VECTOR_COPIES)
#include <immintrin.h>

#define KV_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

namespace KvKernels {
namespace {

// 64 pixels at a time, the last ones of a row under a mask, so no pixel goes the plain way.
// Where 16-bit lanes are needed, lane j of one vector holds pixel 2j and of another pixel 2j + 1:
// both come from the pixel bytes by masking or shifting in place, and go back by a shift and an
// or, or by a pack and a byte shuffle, so no interleaving is needed on the way.
struct Avx512Rows {
    static constexpr bool kShiftsOnStore = true;

    // The row stage's shift of the rows below the repair row, applied to each block as it is
    // stored rather than in a pass of its own: a saturating add, then a saturating subtract.
    struct StoreShift {
        __m512i up, down;
        bool any;

        KV_AVX512 explicit StoreShift(int shift)
            : up(_mm512_set1_epi8(char(shift > 0 ? shift : 0))), down(_mm512_set1_epi8(char(shift < 0 ? -shift : 0))),
              any(shift != 0)
        {}

        KV_AVX512 __m512i operator()(__m512i v) const
        {
            return any ? _mm512_subs_epu8(_mm512_adds_epu8(v, up), down) : v;
        }
    };

    // Loads of a full block, or of a row's last pixels under their mask; masked-off bytes are not
    // read.
    template <bool kTail>
    KV_AVX512 static __m512i Load64(const uint8_t* p, __mmask64 mask)
    {
        return kTail ? _mm512_maskz_loadu_epi8(mask, p) : _mm512_loadu_si512(p);
    }

    template <bool kTail>
    KV_AVX512 static void Store64(uint8_t* p, __m512i v, __mmask64 mask)
    {
        if (kTail)
            _mm512_mask_storeu_epi8(p, mask, v);
        else
            _mm512_storeu_si512(p, v);
    }

    // The hardware's prefetchers alone leave the loads of a frame bigger than the caches waiting
    // on memory: each stream is asked for the bytes a few blocks ahead of those in use.
    static constexpr uint32_t kPrefetchBytes = 512;

    template <bool kTail, class T>
    KV_AVX512 static void Prefetch(const T* stream, uint32_t k)
    {
        if (!kTail)
            _mm_prefetch(reinterpret_cast<const char*>(stream + k) + kPrefetchBytes, _MM_HINT_T0);
    }

    KV_AVX512 static __mmask64 FirstBytes(uint32_t count)
    {
        return count >= 64 ? ~__mmask64(0) : (__mmask64(1) << count) - 1;
    }

    // Runs block<kTail>(k, mask) over a row: full blocks, then the rest under its mask.
    template <class Block>
    KV_AVX512 static void ForEachBlock(uint32_t w, const Block& block)
    {
        uint32_t k = 0;
        for (; k + 64 <= w; k += 64)
            block.template Run<false>(k, ~__mmask64(0));
        if (k < w)
            block.template Run<true>(k, FirstBytes(w - k));
    }

    KV_AVX512 static __m512i Words(uint16_t v) { return _mm512_set1_epi16(int16_t(v)); }

    // Bytes again from even and odd lanes of 0..255.
    KV_AVX512 static __m512i JoinPixels(__m512i even, __m512i odd)
    {
        return _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
    }

    // Bytes again from even and odd lanes of any value, each clamped to 0..255: the pack puts the
    // even pixels of each 16 before the odd ones, and the byte shuffle puts them back in turn.
    KV_AVX512 static __m512i JoinClampedPixels(__m512i even, __m512i odd)
    {
        const __m512i inTurn =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
        return _mm512_shuffle_epi8(_mm512_packus_epi16(even, odd), inTurn);
    }

    // The gains of the even or of the odd pixels of a block, from their two 32-pixel halves.
    template <bool kTail>
    KV_AVX512 static void LoadGains(const uint16_t* g, __mmask64 mask, __m512i& even, __m512i& odd)
    {
        Prefetch<kTail>(g, 0);
        Prefetch<kTail>(g, 32);
        const __m512i first = kTail ? _mm512_maskz_loadu_epi16(__mmask32(mask), g) : _mm512_loadu_si512(g);
        const __m512i second =
            kTail ? _mm512_maskz_loadu_epi16(__mmask32(mask >> 32), g + 32) : _mm512_loadu_si512(g + 32);
        const __m512i evenIndex = _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30,
                                                   28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
        even = _mm512_permutex2var_epi16(first, evenIndex, second);
        odd = _mm512_permutex2var_epi16(first, _mm512_add_epi16(evenIndex, Words(1)), second);
    }

    KV_AVX512 static __m512i Clamp255(__m512i t)
    {
        return _mm512_min_epi16(_mm512_max_epi16(t, _mm512_setzero_si512()), Words(255));
    }

    // (t x g) >> 10 for t <= 255, at most 16319: as 64 t still fits 16 bits, it is the high half
    // of the product of 64 t and g.
    KV_AVX512 static __m512i Gain(__m512i t, __m512i g) { return _mm512_mulhi_epu16(_mm512_slli_epi16(t, 6), g); }

    // Variant 3: the slope magnitude parts of a block's columns, each from its parity's table row.
    struct ColumnMagnitudes {
        const uint8_t* even; // the table rows from the window's first column on
        const uint8_t* odd;
        __mmask64 oddColumns;

        template <bool kTail>
        KV_AVX512 __m512i Load(uint32_t k, __mmask64 mask) const
        {
            return _mm512_mask_mov_epi8(Load64<kTail>(even + k, mask), oddColumns, Load64<kTail>(odd + k, mask));
        }
    };

    // Variant 3 without the offset stage, in bytes, as the AVX2 copy computes it: with A = p -sat
    // start and B = start -sat p, the pixel is (A +sat m) -sat B on a falling slope and A -sat
    // (B +sat m) on a rising one; the mask of falling lanes picks where m goes.
    struct ReferenceBlock {
        const uint8_t* src;
        uint8_t* dst;
        ColumnMagnitudes magnitudes;
        __m512i starts;
        __mmask64 falling;
        StoreShift shift;

        template <bool kTail>
        KV_AVX512 void Run(uint32_t k, __mmask64 mask) const
        {
            Prefetch<kTail>(src, k);
            const __m512i p = Load64<kTail>(src + k, mask);
            const __m512i m = magnitudes.Load<kTail>(k, mask);
            const __m512i a = _mm512_subs_epu8(p, starts);
            const __m512i b = _mm512_subs_epu8(starts, p);
            const __m512i above = _mm512_mask_adds_epu8(a, falling, a, m);
            const __m512i below = _mm512_mask_adds_epu8(b, ~falling, b, m);
            Store64<kTail>(dst + k, shift(_mm512_subs_epu8(above, below)), mask);
        }
    };

    // The mask bits of the lanes of odd columns, for a block starting at a column of firstColumn's
    // parity.
    KV_AVX512 static __mmask64 OddColumns(uint32_t firstColumn)
    {
        const __mmask64 oddFirst = 0x5555555555555555ull;
        return (firstColumn & 1) != 0 ? oddFirst : ~oddFirst;
    }

    KV_AVX512 static void Reference(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                    uint32_t firstColumn, int shift)
    {
        const __mmask64 odd = OddColumns(firstColumn);
        const __mmask64 falling = (ref.signEven < 0 ? ~odd : 0) | (ref.signOdd < 0 ? odd : 0);
        const ReferenceBlock block = {
            src,
            dst,
            {ref.magnitudeEven + firstColumn, ref.magnitudeOdd + firstColumn, odd},
            _mm512_mask_mov_epi8(_mm512_set1_epi8(char(ref.startEven)), odd, _mm512_set1_epi8(char(ref.startOdd))),
            falling,
            StoreShift(shift)};
        ForEachBlock(w, block);
    }

    // Variant 3 offset stage on one parity of pixels, in units of 1/32: the byte-pair multiply-adds
    // take the pixel, its offset and its slope part out of their bytes and weigh them at once
    // (32, -32 and -32 x sign); constant adds 32 x (48 - start). The sums stay within -22944..17856,
    // so a signed high multiply by 2120 gives (above x 1060) >> 10, negative where above is.
    struct ReferenceOffsetParity {
        __m512i pixelWeights, offsetWeights, magnitudeWeights, constant;

        KV_AVX512 ReferenceOffsetParity(bool oddPixels, int sign, int start)
            : pixelWeights(Weights(oddPixels, 32)), offsetWeights(Weights(oddPixels, -32)),
              magnitudeWeights(Weights(oddPixels, sign < 0 ? 32 : -32)), constant(Words(uint16_t(32 * (48 - start))))
        {}

        // The byte pair that weighs the lane's even or odd pixel and ignores the other.
        KV_AVX512 static __m512i Weights(bool oddPixels, int weight)
        {
            const uint32_t byte = uint32_t(weight) & 0xFF;
            return Words(uint16_t(oddPixels ? byte << 8 : byte));
        }

        KV_AVX512 __m512i Above(__m512i p, __m512i o, __m512i m) const
        {
            const __m512i sum = _mm512_add_epi16(
                _mm512_add_epi16(_mm512_maddubs_epi16(p, pixelWeights), _mm512_maddubs_epi16(o, offsetWeights)),
                _mm512_add_epi16(_mm512_maddubs_epi16(m, magnitudeWeights), constant));
            return _mm512_mulhi_epi16(sum, Words(2120));
        }
    };

    template <bool kGain>
    struct ReferenceOffsetBlock {
        const uint8_t* src;
        uint8_t* dst;
        const uint8_t* offset;
        const uint16_t* gain;
        ColumnMagnitudes magnitudes;
        ReferenceOffsetParity evenPixels, oddPixels;
        StoreShift shift;

        template <bool kTail>
        KV_AVX512 void Run(uint32_t k, __mmask64 mask) const
        {
            Prefetch<kTail>(src, k);
            Prefetch<kTail>(offset, k);
            const __m512i p = Load64<kTail>(src + k, mask), o = Load64<kTail>(offset + k, mask);
            const __m512i m = magnitudes.Load<kTail>(k, mask);
            __m512i even = evenPixels.Above(p, o, m), odd = oddPixels.Above(p, o, m);
            if (kGain) {
                __m512i gainEven, gainOdd;
                LoadGains<kTail>(gain + k, mask, gainEven, gainOdd);
                even = Gain(Clamp255(even), gainEven);
                odd = Gain(Clamp255(odd), gainOdd);
            }
            Store64<kTail>(dst + k, shift(JoinClampedPixels(even, odd)), mask);
        }
    };

    template <bool kGain>
    KV_AVX512 static void ReferenceOffset(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                          uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain, int shift)
    {
        // Even pixels of a block lie in columns of firstColumn's parity.
        const bool oddFirst = (firstColumn & 1) != 0;
        const int signEvenPixels = oddFirst ? ref.signOdd : ref.signEven;
        const int signOddPixels = oddFirst ? ref.signEven : ref.signOdd;
        const int startEvenPixels = oddFirst ? ref.startOdd : ref.startEven;
        const int startOddPixels = oddFirst ? ref.startEven : ref.startOdd;
        const ReferenceOffsetBlock<kGain> block = {
            src,
            dst,
            offset,
            gain,
            {ref.magnitudeEven + firstColumn, ref.magnitudeOdd + firstColumn, OddColumns(firstColumn)},
            ReferenceOffsetParity(false, signEvenPixels, startEvenPixels),
            ReferenceOffsetParity(true, signOddPixels, startOddPixels),
            StoreShift(shift)};
        ForEachBlock(w, block);
    }

    // Variants 1 and 2, with the arithmetic of the AVX2 copy's Offset16 (see there) on even and
    // odd lanes: the steps are looked up in registers by byte permutes of the step tables instead
    // of read from planes, so a frame reads nothing but its pixels, offsets and gains.
    KV_AVX512 static __m512i Quotient(__m512i numerator, __m512i step, __m512i minusQ)
    {
        const __m512i estimate = _mm512_mulhi_epu16(numerator, step);
        const __m512i remainder = _mm512_add_epi16(numerator, _mm512_mullo_epi16(estimate, minusQ));
        return _mm512_add_epi16(estimate, _mm512_srai_epi16(remainder, 15));
    }

    template <bool kGain>
    struct OffsetBlock {
        const uint8_t* src;
        uint8_t* dst;
        const uint8_t* offset;
        const uint16_t* gain;
        __m512i low0, low1, low2, low3, high2, high3;
        StoreShift shift;

        template <bool kTail>
        KV_AVX512 void Run(uint32_t k, __mmask64 mask) const
        {
            Prefetch<kTail>(src, k);
            Prefetch<kTail>(offset, k);
            const __m512i o = Load64<kTail>(offset + k, mask);
            const __m512i d = _mm512_subs_epu8(Load64<kTail>(src + k, mask), o);
            // Offsets below 128 select from the first two tables, where every high byte is 1.
            __m512i low = _mm512_permutex2var_epi8(low0, o, low1);
            __m512i high = _mm512_set1_epi8(1);
            const __mmask64 large = _mm512_movepi8_mask(o);
            if (large != 0) {
                low = _mm512_mask_blend_epi8(large, low, _mm512_permutex2var_epi8(low2, o, low3));
                high = _mm512_mask_blend_epi8(large, high, _mm512_permutex2var_epi8(high2, o, high3));
            }
            const __m512i byteMask = Words(0x00FF);
            // Lanes (o, 0xFF), (0, d) and (low, high) of each parity: -q, 256 d and the step.
            const __m512i stepEven = _mm512_ternarylogic_epi64(low, _mm512_slli_epi16(high, 8), byteMask, 0xE4);
            const __m512i stepOdd = _mm512_ternarylogic_epi64(_mm512_srli_epi16(low, 8), high, byteMask, 0xE4);
            __m512i even = Quotient(_mm512_slli_epi16(d, 8), stepEven, _mm512_or_si512(o, Words(0xFF00)));
            __m512i odd = Quotient(_mm512_andnot_si512(byteMask, d), stepOdd,
                                   _mm512_or_si512(_mm512_srli_epi16(o, 8), Words(0xFF00)));
            if (kGain) {
                __m512i gainEven, gainOdd;
                LoadGains<kTail>(gain + k, mask, gainEven, gainOdd);
                Store64<kTail>(dst + k, shift(JoinClampedPixels(Gain(even, gainEven), Gain(odd, gainOdd))), mask);
            } else {
                Store64<kTail>(dst + k, shift(JoinPixels(even, odd)), mask);
            }
        }
    };

    template <bool kGain>
    KV_AVX512 static void Offset(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset, const uint8_t*,
                                 const uint8_t*, const uint16_t* gain, int shift)
    {
        const StepTables& steps = Steps();
        const OffsetBlock<kGain> block = {src,
                                          dst,
                                          offset,
                                          gain,
                                          _mm512_load_si512(steps.low),
                                          _mm512_load_si512(steps.low + 64),
                                          _mm512_load_si512(steps.low + 128),
                                          _mm512_load_si512(steps.low + 192),
                                          _mm512_load_si512(steps.high + 128),
                                          _mm512_load_si512(steps.high + 192),
                                          StoreShift(shift)};
        ForEachBlock(w, block);
    }
};

} // namespace

KV_AVX512 void CorrectRowsAvx512(const KvCorrectionJob& job)
{
    CorrectRowsBody<Avx512Rows>(job);
}

} // namespace KvKernels
#endif
