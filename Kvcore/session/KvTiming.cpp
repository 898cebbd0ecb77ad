/*
 * Converts camera times to timer ticks and derives the readout length, the shortest period, the
 * overlap row and the timing register words. Microseconds become ticks first, and the tick counts
 * then feed the overlap row and the register words. Integer steps wrap at 32 bits, and double
 * results return to integers through one helper that is defined for any input. There is no shared
 * state, so the results depend on the arguments alone.
 */
#include "KvTiming.h"

#include "KvMulDiv.h"

#include <cmath>

namespace {

const double kTwoTo32 = 4294967296.0;

// Tick length in nanoseconds, or 0 when the constants give none.
double KvTickLengthNs(const KvTimingConstants& timing)
{
    if (!KvTickLengthKnown(timing))
        return 0.0;
    // With 8 clocks per tick at 40 MHz, a tick lasts 200 ns.
    return static_cast<double>(timing.clocksPerTick) * 1e9 / static_cast<double>(timing.clockHz);
}

} // namespace

bool KvTickLengthKnown(const KvTimingConstants& timing)
{
    return timing.clockHz != 0 && timing.clocksPerTick != 0;
}

uint32_t KvLow32OfTruncated(double t)
{
    if (!std::isfinite(t))
        return 0;
    // The sign of fmod follows its first argument, so -1.5 becomes -1 here and 4294967295 after
    // the addition. A direct cast of a negative or too large double would be undefined behaviour.
    double low = std::fmod(std::trunc(t), kTwoTo32); // exact for every finite double
    if (low < 0)
        low += kTwoTo32;
    return static_cast<uint32_t>(low);
}

uint32_t KvMicrosecondsToTicks(uint32_t microseconds, const KvTimingConstants& timing)
{
    const double tickNs = KvTickLengthNs(timing);
    if (tickNs <= 0.0)
        return 0;
    const double d = static_cast<double>(static_cast<uint32_t>(microseconds * 1000u));
    const uint32_t n = KvLow32OfTruncated(d / tickNs);
    const double below = static_cast<double>(n) * tickNs;
    const double above = (static_cast<double>(n) + 1.0) * tickNs;
    // With 200 ns ticks, 1100 ns lies halfway between 5 and 6 ticks and gives 6, while 1000 ns
    // equals below and stays at 5.
    if (d > below && above > d && above - d <= d - below)
        return n + 1;
    return n;
}

uint32_t KvPeriodOverheadTicks(uint32_t sensorClass, uint32_t sensorVariant, uint32_t firmwareVersion)
{
    if (sensorClass == 1)
        return 0;
    if (sensorVariant == 3)
        return 25;
    return firmwareVersion > 10 ? 70 : 22;
}

uint32_t KvReadoutTicks(uint32_t activeRows, const KvTimingConstants& timing)
{
    if (timing.clocksPerTick == 0)
        return 0;
    // The sum wraps, so a row count of -2 with an overhead of 10 still counts as 8 rows.
    const uint32_t clocks = (activeRows + timing.rowOverhead) * timing.rowClocks;
    return KvLow32OfTruncated(static_cast<double>(clocks) / timing.clocksPerTick + 0.5);
}

uint32_t KvMinimumPeriodUs(uint32_t activeRows, bool expModeOne, const KvTimingConstants& timing)
{
    if (timing.clockHz == 0)
        return 1;
    uint32_t k = timing.rowClocks * 1000u;
    const uint32_t r = activeRows + timing.rowOverhead;
    const double f = timing.clockHz;
    double g = 8e9 / f; // eight sensor clocks in nanoseconds
    const double fMHz = f / 1000000.0;
    if (expModeOne) {
        k = k * 2u;
        g = g * 3.0;
    } else {
        g = g * 2.0;
    }
    // In nanoseconds: 100 clocks per row, 1000 rows and 100 MHz give 1000000 + 160, or 1005
    // microseconds after the margin and truncation. ExpMode 1 doubles the row part and gives 2010.
    double t = static_cast<double>(k) * static_cast<double>(r) / fMHz + g;
    t = t * 100.5 / 100.0;
    return KvLow32OfTruncated(t) / 1000u;
}

int32_t KvOverlapRowRaw(uint32_t periodTicks, uint32_t exposureTicks, uint32_t activeRows, uint32_t readoutTicks,
                        uint32_t rowOverhead)
{
    // Scales the ticks left after the exposure to rows: period 1000, exposure 900, readout 200 and
    // 100 rows in total give 100 * 100 / 200 = 50.
    return KvMulDiv(static_cast<int32_t>(periodTicks - exposureTicks), static_cast<int32_t>(activeRows + rowOverhead),
                    static_cast<int32_t>(readoutTicks));
}

KvTimingWords KvComputeTimingWords(const KvTimingInputs& in)
{
    KvTimingWords words;
    uint32_t a = in.periodTicks;
    if (in.expModeOne)
        a -= in.readoutTicks;
    const uint32_t limit = a - 2u;
    // Capping the exposure at a - 2 keeps idle from wrapping below 0. Period 1000 and exposure 300
    // give idle 698 and count 997 without ExpMode 1.
    const uint32_t exposure = in.exposureTicks < limit ? in.exposureTicks : limit;
    words.idle = a - exposure - 2u;
    words.count = a - 3u;

    const uint32_t c = in.rowClocks * (in.activeRows + 1u) + (in.class1 ? 8u : 200u);
    const uint32_t gap = 8u * (in.periodTicks - in.exposureTicks) - (in.expModeOne ? 3u : 2u) * c - 32u;
    words.gap = static_cast<int32_t>(gap);
    // The unsigned result is read as signed, so a shortfall shows up as a negative number. All
    // such values become -1, whose low three bytes are all ones.
    if (in.class1 || words.gap < 0)
        words.gap = -1;
    return words;
}
