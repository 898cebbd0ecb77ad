#include "StreamingBaseline.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KV_BASELINE_VECTORS 1
#define KV_BASELINE_AVX2 __attribute__((target("avx2")))
#define KV_BASELINE_AVX512 __attribute__((target("avx2,avx512f,avx512bw")))
#endif

namespace {

struct Row {
    const uint8_t* raw; // the row's reference bytes, then its pixels
    uint32_t refs;
    const uint8_t* offsets;
    const uint16_t* gains;
    uint8_t* out;
    uint32_t width;
};

template <bool kOffset, bool kGain>
void PlainRow(const Row& row)
{
    uint8_t reference = 0;
    for (uint32_t k = 0; k < row.refs; ++k)
        reference = uint8_t(reference ^ row.raw[k]);
    const uint8_t* src = row.raw + row.refs;
    for (uint32_t k = 0; k < row.width; ++k) {
        uint8_t v = uint8_t(src[k] ^ reference);
        if (kOffset)
            v = uint8_t(v ^ row.offsets[k]);
        if (kGain)
            v = uint8_t(v ^ row.gains[k]);
        row.out[k] = v;
    }
}

#if defined(KV_BASELINE_VECTORS)

// The reference bytes (0 or 32 of them) as one vector that every block of the row takes in; any
// other count the plain way, folded into one byte.
KV_BASELINE_AVX2 __m256i References32(const Row& row)
{
    if (row.refs == 32)
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.raw));
    uint8_t reference = 0;
    for (uint32_t k = 0; k < row.refs; ++k)
        reference = uint8_t(reference ^ row.raw[k]);
    return _mm256_set1_epi8(char(reference));
}

KV_BASELINE_AVX2 __m256i Load32(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

template <bool kOffset, bool kGain>
KV_BASELINE_AVX2 void Avx2Row(const Row& row)
{
    const __m256i reference = References32(row);
    const uint8_t* src = row.raw + row.refs;
    uint32_t k = 0;
    for (; k + 32 <= row.width; k += 32) {
        __m256i v = _mm256_xor_si256(Load32(src + k), reference);
        if (kOffset)
            v = _mm256_xor_si256(v, Load32(row.offsets + k));
        if (kGain)
            v = _mm256_xor_si256(v, _mm256_xor_si256(Load32(row.gains + k), Load32(row.gains + k + 16)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.out + k), v);
    }
    const uint8_t tail = uint8_t(_mm256_extract_epi8(reference, 0));
    for (; k < row.width; ++k) {
        uint8_t v = uint8_t(src[k] ^ tail);
        if (kOffset)
            v = uint8_t(v ^ row.offsets[k]);
        if (kGain)
            v = uint8_t(v ^ row.gains[k]);
        row.out[k] = v;
    }
}

// 64 pixels a block; the row's last pixels as one block under byte masks, as the AVX-512 copy of
// the kernels takes them.
template <bool kOffset, bool kGain>
KV_BASELINE_AVX512 inline __attribute__((always_inline)) void Avx512Block(const Row& row, __m512i reference,
                                                                          uint32_t k, __mmask64 bytes,
                                                                          __mmask32 firstGains, __mmask32 secondGains)
{
    __m512i v = _mm512_xor_si512(_mm512_maskz_loadu_epi8(bytes, row.raw + row.refs + k), reference);
    if (kOffset)
        v = _mm512_xor_si512(v, _mm512_maskz_loadu_epi8(bytes, row.offsets + k));
    if (kGain)
        v = _mm512_xor_si512(v, _mm512_xor_si512(_mm512_maskz_loadu_epi16(firstGains, row.gains + k),
                                                 _mm512_maskz_loadu_epi16(secondGains, row.gains + k + 32)));
    _mm512_mask_storeu_epi8(row.out + k, bytes, v);
}

template <bool kOffset, bool kGain>
KV_BASELINE_AVX512 void Avx512Row(const Row& row)
{
    const __m512i reference = _mm512_broadcast_i64x4(References32(row));
    uint32_t k = 0;
    for (; k + 64 <= row.width; k += 64)
        Avx512Block<kOffset, kGain>(row, reference, k, ~__mmask64(0), ~__mmask32(0), ~__mmask32(0));
    const uint32_t count = row.width - k;
    if (count != 0) {
        const __mmask32 firstGains = count >= 32 ? ~__mmask32(0) : (__mmask32(1) << count) - 1;
        const __mmask32 secondGains = count > 32 ? (__mmask32(1) << (count - 32)) - 1 : 0;
        Avx512Block<kOffset, kGain>(row, reference, k, (__mmask64(1) << count) - 1, firstGains, secondGains);
    }
}

#endif

template <bool kOffset, bool kGain>
void Frame(KvRowsCopy copy, const BaselineFrame& f)
{
    void (*rowOf)(const Row&) = PlainRow<kOffset, kGain>;
#if defined(KV_BASELINE_VECTORS)
    if (copy == KvRowsCopy::Avx2)
        rowOf = Avx2Row<kOffset, kGain>;
    if (copy == KvRowsCopy::Avx512)
        rowOf = Avx512Row<kOffset, kGain>;
#else
    (void)copy;
#endif
    for (uint32_t r = 0; r < f.height; ++r) {
        const size_t pixel = size_t(r) * f.width;
        rowOf({f.raw + size_t(r) * (f.width + f.referenceColumns), f.referenceColumns,
               kOffset ? f.offsets + pixel : nullptr, kGain ? f.gains + pixel : nullptr, f.out + pixel, f.width});
    }
}

} // namespace

void StreamBaseline(KvRowsCopy copy, const BaselineFrame& frame)
{
    if (frame.gains != nullptr && frame.offsets != nullptr)
        Frame<true, true>(copy, frame);
    else if (frame.offsets != nullptr)
        Frame<true, false>(copy, frame);
    else
        Frame<false, false>(copy, frame);
}
