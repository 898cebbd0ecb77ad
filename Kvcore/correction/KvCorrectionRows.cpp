#include "KvCorrectionRows.h"

#include "KvCorrectionKernels.h"

#include <cstdlib>
#include <cstring>

using namespace KvKernels;

namespace {

bool ProcessorRuns(KvRowsCopy copy)
{
#if defined(KV_HAVE_VECTOR_COPIES)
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

void KvFlagOffsetRowsReaching128(const uint8_t* offsets, uint32_t width, uint32_t rows, uint8_t* flags)
{
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* row = offsets + size_t(r) * width;
        uint8_t any = 0;
        for (uint32_t k = 0; k < width; ++k)
            any |= row[k];
        flags[r] = uint8_t(any >> 7);
    }
}

void KvCorrectRowsWith(KvRowsCopy copy, const KvCorrectionJob& job)
{
#if defined(KV_HAVE_VECTOR_COPIES)
    if (copy == KvRowsCopy::Avx512) {
        CorrectRowsAvx512(job);
        return;
    }
    if (copy == KvRowsCopy::Avx2) {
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

void KvShiftPixels(uint8_t* pixels, size_t count, int shift)
{
    ShiftPixels(pixels, count, shift);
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
    if (job.offsetRowsReach128 != nullptr)
        rows.offsetRowsReach128 = job.offsetRowsReach128 + first;
    if (job.offsetStepsLow != nullptr) {
        rows.offsetStepsLow = job.offsetStepsLow + mapStart;
        rows.offsetStepsHigh = job.offsetStepsHigh + mapStart;
    }
    return rows;
}
