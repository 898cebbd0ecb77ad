// The AVX2 copy of the per-pixel stages, compiled for AVX2 whatever the build's target and run
// only where the processor reports it.
#include "KvCorrectionKernels.h"

#if defined(KV_HAVE_VECTOR_COPIES)
#include <immintrin.h>

#define KV_AVX2 __attribute__((target("avx2")))

namespace KvKernels {
namespace {

// 32 pixels at a time; the last pixels of a row go the plain way. Where 16-bit lanes are needed
// they interleave bytes within each 128-bit half (pixels 0-7 and 16-23, then 8-15 and 24-31),
// which the final pack undoes; 16-bit gains are loaded in the same order.
struct Avx2Rows {
    static constexpr bool kShiftsOnStore = true;

    // The row stage's shift of the rows below the repair row, applied to each block as it is
    // stored (a saturating add, then a saturating subtract) rather than in a pass of its own; the
    // plain tail of a row is shifted after it.
    struct StoreShift {
        __m256i up, down;
        int shift;

        KV_AVX2 explicit StoreShift(int s)
            : up(_mm256_set1_epi8(char(s > 0 ? s : 0))), down(_mm256_set1_epi8(char(s < 0 ? -s : 0))), shift(s)
        {}

        KV_AVX2 void Store(uint8_t* p, __m256i v) const
        {
            if (shift != 0)
                v = _mm256_subs_epu8(_mm256_adds_epu8(v, up), down);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
        }

        void Tail(uint8_t* p, uint32_t count) const
        {
            if (shift != 0)
                ShiftPixels(p, count, shift);
        }
    };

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

    // Asks for a stream's bytes some blocks ahead of those in use (see the AVX-512 copy). With the
    // gain map a stage moves 6 bytes per pixel, and its loads wait on memory unless the requests
    // run 4 KB ahead (on a frame larger than the caches, 512 bytes left variant 2 with gains at 1.5
    // to 1.7 times its baseline, 4 KB at 1.0 to 1.1 natively and 1.3 to 1.4 in the MinGW build;
    // 8 KB is too far); without it the stages are bound by their arithmetic, and asking that far
    // ahead only costs them.
    template <bool kGain, class T>
    KV_AVX2 static void Prefetch(const T* stream, uint32_t k)
    {
        _mm_prefetch(reinterpret_cast<const char*>(stream + k) + (kGain ? 4096 : 512), _MM_HINT_T0);
    }

    // Runs block(k, first) over a row's whole blocks of 32 pixels, two at a time: a pair covers one
    // cache line of each byte stream, so only its first block (first true) asks ahead. Returns
    // the first pixel left over.
    template <class Block>
    KV_AVX2 static uint32_t ForEachBlock(uint32_t w, const Block& block)
    {
        uint32_t k = 0;
        for (; k + 64 <= w; k += 64) {
            block(k, true);
            block(k + 32, false);
        }
        if (k + 32 <= w) {
            block(k, true);
            k += 32;
        }
        return k;
    }

    // The gains of a pair of blocks span two cache lines.
    KV_AVX2 static void PrefetchGains(const uint16_t* gain, uint32_t k)
    {
        Prefetch<true>(gain, k);
        Prefetch<true>(gain, k + 32);
    }

    KV_AVX2 static __m256i Load32(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

    // (t x g) >> 10 for t <= 255, at most 16319 (the final pack clamps it to 255): as 64 t still
    // fits 16 bits, it is the high half of the product of 64 t and g.
    KV_AVX2 static __m256i Gain(__m256i t, __m256i gain) { return _mm256_mulhi_epu16(_mm256_slli_epi16(t, 6), gain); }

    // Variant 3 without the offset stage, in bytes. The reference start + sign x m interpolates
    // between the row's start and end levels (m never exceeds |end - start|), so it is itself a
    // byte: the magnitude part, negated in the lanes of a falling slope, plus the start, with no
    // carry to care about. The pixel is then p -sat reference: besides the magnitudes, three
    // operations per 32 pixels.
    KV_AVX2 static void Reference(const uint8_t* src, uint8_t* dst, uint32_t w, const RowReference& ref,
                                  uint32_t firstColumn, int shift)
    {
        const StoreShift store(shift);
        const __m256i oddColumns = OddColumnBytes(firstColumn);
        const __m256i starts = ByParity(ref.startEven, ref.startOdd, oddColumns);
        const __m256i signs = ByParity(ref.signEven, ref.signOdd, oddColumns); // bytes 1 or -1
        const uint32_t k = ForEachBlock(w, [&](uint32_t c, bool first) KV_AVX2 {
            if (first)
                Prefetch<false>(src, c);
            const __m256i m = Magnitudes(ref, firstColumn + c, oddColumns);
            const __m256i reference = _mm256_add_epi8(starts, _mm256_sign_epi8(m, signs));
            store.Store(dst + c, _mm256_subs_epu8(Load32(src + c), reference));
        });
        ReferenceRow(src + k, dst + k, w - k, ref, firstColumn + k);
        store.Tail(dst + k, w - k);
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
                                        uint32_t firstColumn, const uint8_t* offset, const uint16_t* gain, int shift)
    {
        const StoreShift store(shift);
        const __m256i oddColumns = OddColumnBytes(firstColumn);
        const auto level = [](int start) { return start >= 48 ? start - 48 : 48 - start; };
        const __m256i levels = ByParity(level(ref.startEven), level(ref.startOdd), oddColumns);
        // The 16-bit lane of a pair holds one pixel, so lanes alternate parity as the bytes do.
        const __m256i oddLanes = (firstColumn & 1) != 0
                                     ? _mm256_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0)
                                     : _mm256_setr_epi16(0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1);
        const __m256i referenceWeights = _mm256_blendv_epi8(ReferenceWeights(ref.signEven, ref.startEven),
                                                            ReferenceWeights(ref.signOdd, ref.startOdd), oddLanes);
        const uint32_t k = ForEachBlock(w, [&](uint32_t c, bool first) KV_AVX2 {
            if (first) {
                Prefetch<kGain>(src, c);
                Prefetch<kGain>(offset, c);
                if (kGain)
                    PrefetchGains(gain, c);
            }
            const __m256i p = Load32(src + c), o = Load32(offset + c);
            const __m256i m = Magnitudes(ref, firstColumn + c, oddColumns);
            const uint16_t* g = kGain ? gain + c : nullptr;
            store.Store(dst + c,
                        _mm256_packus_epi16(ReferenceOffset16<kGain, false>(p, o, m, levels, referenceWeights, g),
                                            ReferenceOffset16<kGain, true>(p, o, m, levels, referenceWeights, g)));
        });
        ReferenceOffsetRow<kGain>(src + k, dst + k, w - k, ref, firstColumn + k, offset + k,
                                  kGain ? gain + k : nullptr);
        store.Tail(dst + k, w - k);
    }

    // Variants 1 and 2: q = 256 - o, d = max(p - o, 0) <= q - 1, so 256 d / q < 256 and needs no
    // clamp. e = mulhi(256 d, ceil(65536 / q)) is the quotient floor(256 d / q) or one more (the
    // step errs by less than 256 d / 65536 < 1); 256 d - e q is then the remainder (0..q - 1) or
    // the remainder less q, and only in the second case negative: its sign bit is the correction.
    // Both products stay below 2^16, and the difference in -256..255 reads right as 16-bit signed.
    // The byte pairs (o, 0xFF), (0, d) and (low, high) are -q, 256 d and the step.
    struct Quotients {
        __m256i estimate, remainder;
    };

    template <bool kHigh>
    KV_AVX2 static Quotients Quotient16(__m256i differences, __m256i offsets, __m256i stepsLow, __m256i stepsHigh)
    {
        const __m256i minusQ = Interleave(offsets, _mm256_set1_epi8(-1), kHigh);
        const __m256i numerator = Interleave(_mm256_setzero_si256(), differences, kHigh);
        const __m256i estimate = _mm256_mulhi_epu16(numerator, Interleave(stepsLow, stepsHigh, kHigh));
        return {estimate, _mm256_add_epi16(numerator, _mm256_mullo_epi16(estimate, minusQ))};
    }

    // Without the gain stage the correction is made on bytes: every estimate is at most 255 (q = 256
    // gives d exactly, and below it floor(256 d / q) + 1 <= 255), and a remainder keeps its sign
    // through the signed pack, so one compare and one add correct 32 pixels.
    KV_AVX2 static __m256i OffsetBytes(__m256i differences, __m256i offsets, __m256i stepsLow, __m256i stepsHigh)
    {
        const Quotients low = Quotient16<false>(differences, offsets, stepsLow, stepsHigh);
        const Quotients high = Quotient16<true>(differences, offsets, stepsLow, stepsHigh);
        const __m256i estimates = _mm256_packus_epi16(low.estimate, high.estimate);
        const __m256i negative =
            _mm256_cmpgt_epi8(_mm256_setzero_si256(), _mm256_packs_epi16(low.remainder, high.remainder));
        return _mm256_add_epi8(estimates, negative);
    }

    // With it, the quotient is corrected in its 16-bit lanes before the gain.
    template <bool kHigh>
    KV_AVX2 static __m256i OffsetGain16(__m256i differences, __m256i offsets, __m256i stepsLow, __m256i stepsHigh,
                                        const uint16_t* gain)
    {
        const Quotients q = Quotient16<kHigh>(differences, offsets, stepsLow, stepsHigh);
        return Gain(_mm256_add_epi16(q.estimate, _mm256_srai_epi16(q.remainder, 15)), GainHalf(gain, kHigh));
    }

    template <bool kGain>
    KV_AVX2 static void Offset(const uint8_t* src, uint8_t* dst, uint32_t w, const uint8_t* offset,
                               const uint8_t* stepsLow, const uint8_t* stepsHigh, const uint16_t* gain, int shift)
    {
        const StoreShift store(shift);
        uint32_t k = 0;
        if (stepsLow != nullptr) {
            k = ForEachBlock(w, [&](uint32_t c, bool first) KV_AVX2 {
                if (first) {
                    Prefetch<kGain>(src, c);
                    Prefetch<kGain>(offset, c);
                    Prefetch<kGain>(stepsLow, c);
                    if (kGain)
                        PrefetchGains(gain, c);
                }
                const __m256i offsets = Load32(offset + c);
                const __m256i differences = _mm256_subs_epu8(Load32(src + c), offsets);
                // Below offset 128 every step lies in 256..509, high byte 1: a camera's dark
                // offsets are small, so the high plane is read only for rows that need it (a flag
                // per row made with the map, in place of a test of every block's offsets).
                const __m256i low = Load32(stepsLow + c);
                const __m256i high = stepsHigh != nullptr ? Load32(stepsHigh + c) : _mm256_set1_epi8(1);
                if constexpr (kGain)
                    store.Store(dst + c,
                                _mm256_packus_epi16(OffsetGain16<false>(differences, offsets, low, high, gain + c),
                                                    OffsetGain16<true>(differences, offsets, low, high, gain + c)));
                else
                    store.Store(dst + c, OffsetBytes(differences, offsets, low, high));
            });
        }
        OffsetRow<kGain>(src + k, dst + k, w - k, offset + k, kGain ? gain + k : nullptr);
        store.Tail(dst + k, w - k);
    }
};

} // namespace

KV_AVX2 void CorrectRowsAvx2(const KvCorrectionJob& job)
{
    CorrectRowsBody<Avx2Rows>(job);
}

} // namespace KvKernels
#endif
