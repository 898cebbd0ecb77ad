// The camera's timer arithmetic: MulDiv rounding, tick conversions, readout, minimum period and
// the timing register words, with the worked figures of the camera's documentation.
#include "KvMulDiv.h"
#include "KvTiming.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(KvMulDiv, RoundsHalvesAwayFromZeroAndReportsOverflowAsMinusOne)
{
    struct Case {
        int32_t number, numerator, denominator, expected;
    } cases[] = {
        {1, 1, 2, 1},
        {3, 1, 2, 2},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {5, 1, -2, -3},
        {-5, -1, -2, -3},
        {-5, -1, 2, 3},
        {7, 1, 3, 2},
        {8, 1, 3, 3},
        {-8, 1, 3, -3},
        {0, -7, 3, 0},
        {10, 10, 0, -1},
        {0, 0, 0, -1},
        {INT32_MAX, 2, 1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, 1, -1},
        {INT32_MIN, 1, 2, -1073741824},
        {INT32_MIN, -1, 2, 1073741824},
        {-INT32_MAX, 1, 1, -INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN, -1},
        {65536, 65536, 4, 1073741824},
        {46341, 46341, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, KvMulDiv(c.number, c.numerator, c.denominator))
            << c.number << " x " << c.numerator << " / " << c.denominator;
}

const KvTimingConstants k20MHz = {20000000, 10, 100, 8}; // tick 400 ns

TEST(KvTiming, MicrosecondsToNearestTick)
{
    EXPECT_EQ(3u, KvMicrosecondsToTicks(1, k20MHz)) << "2.5 ticks: a tie goes up";
    EXPECT_EQ(12500u, KvMicrosecondsToTicks(5000, k20MHz)) << "an exact multiple stays";
    EXPECT_EQ(25000u, KvMicrosecondsToTicks(10000, k20MHz));
    EXPECT_EQ(25000u - 70u, KvMicrosecondsToTicks(10000, k20MHz) - KvPeriodOverheadTicks(2, 2, 12));
    const KvTimingConstants third = {30000000, 0, 0, 1}; // 33.3 ns
    EXPECT_EQ(30u, KvMicrosecondsToTicks(1, third));
    const KvTimingConstants threeTicks = {3000000, 0, 0, 1}; // 333.3 ns: 1 us = 3 ticks exactly in reals
    EXPECT_EQ(3u, KvMicrosecondsToTicks(1, threeTicks));
    const KvTimingConstants sevenths = {7000000, 0, 0, 4}; // 571.43 ns: 1 us = 1.75 ticks
    EXPECT_EQ(2u, KvMicrosecondsToTicks(1, sevenths));
    const KvTimingConstants fifths = {5000000, 0, 0, 6}; // 1200 ns: 1 us = 0.83 ticks, 2 us = 1.67
    EXPECT_EQ(1u, KvMicrosecondsToTicks(1, fifths));
    EXPECT_EQ(2u, KvMicrosecondsToTicks(2, fifths));
    EXPECT_EQ(0u, KvMicrosecondsToTicks(0, k20MHz));
}

TEST(KvTiming, ProductBeyond32BitsWraps)
{
    // 4294968 us x 1000 = 4294968000 wraps to 704 ns: 2 ticks of 400 ns (1.76 rounded).
    EXPECT_EQ(2u, KvMicrosecondsToTicks(4294968u, k20MHz));
}

TEST(KvTiming, PeriodOverheadBySensor)
{
    EXPECT_EQ(0u, KvPeriodOverheadTicks(1, 1, 30));
    EXPECT_EQ(25u, KvPeriodOverheadTicks(2, 3, 5));
    EXPECT_EQ(25u, KvPeriodOverheadTicks(2, 3, 30));
    EXPECT_EQ(70u, KvPeriodOverheadTicks(2, 2, 11));
    EXPECT_EQ(22u, KvPeriodOverheadTicks(2, 2, 10));
}

TEST(KvTiming, ReadoutAndMinimumPeriodOfAFullClass2Sensor)
{
    EXPECT_EQ(21725u, KvReadoutTicks(1728, k20MHz));
    EXPECT_EQ(8734u, KvMinimumPeriodUs(1728, false, k20MHz));
    EXPECT_EQ(17468u, KvMinimumPeriodUs(1728, true, k20MHz));
    const KvTimingConstants odd = {20000000, 0, 3, 2};
    EXPECT_EQ(2u, KvReadoutTicks(1, odd)) << "1.5 rounds up";
}

TEST(KvTiming, UnknownClockGivesDefinedValues)
{
    const KvTimingConstants noClock = {0, 10, 100, 8};
    const KvTimingConstants noTick = {20000000, 10, 100, 0};
    const KvTimingConstants nothing = {0, 0, 0, 0};
    for (const KvTimingConstants& t : {noClock, noTick, nothing}) {
        EXPECT_EQ(0u, KvMicrosecondsToTicks(5000, t));
        EXPECT_EQ(0u, KvMicrosecondsToTicks(0xFFFFFFFFu, t));
    }
    EXPECT_EQ(0u, KvReadoutTicks(1728, noTick));
    EXPECT_EQ(0u, KvReadoutTicks(1728, nothing));
    EXPECT_EQ(1u, KvMinimumPeriodUs(1728, false, noClock));
    EXPECT_EQ(1u, KvMinimumPeriodUs(1728, true, nothing));
}

TEST(KvTiming, ExtremeRowCountsStayDefined)
{
    // A row range whose last row lies before its first gives a negative count: the sums wrap,
    // and the conversions keep the low 32 bits instead of overflowing.
    // (The sanitizers of the native build reject a double-to-integer conversion that overflows.)
    const KvTimingConstants slow = {10000, 0, 65535, 1};
    EXPECT_LE(KvMinimumPeriodUs(0xFFFF0000u, true, slow), 4294967u);
    EXPECT_EQ(static_cast<uint32_t>(0xFFFF0000u * 65535u), KvReadoutTicks(0xFFFF0000u, slow));
    EXPECT_EQ(0u, KvLow32OfTruncated(1.0 / 0.0));
    EXPECT_EQ(0xFFFFFFFFu, KvLow32OfTruncated(-1.5));
    EXPECT_EQ(5u, KvLow32OfTruncated(4294967301.9));
    EXPECT_EQ(0u, KvLow32OfTruncated(1.8446744073709552e19));
}

TEST(KvTiming, TimingWords)
{
    KvTimingInputs in = {24930, 12500, 21725, 1728, 100, false, false};
    KvTimingWords w = KvComputeTimingWords(in);
    EXPECT_EQ(24930u - 12500u - 2u, w.idle);
    EXPECT_EQ(24930u - 3u, w.count);
    // c = 100 x 1729 + 200 = 173100; 8 x 12430 - 2c - 32 < 0
    EXPECT_EQ(-1, w.gap);

    in = {100000, 1000, 0, 100, 10, false, false}; // c = 1210: 792000 - 2420 - 32
    EXPECT_EQ(789548, KvComputeTimingWords(in).gap);
    in.expModeOne = true;
    in.readoutTicks = 500; // a = 99500
    w = KvComputeTimingWords(in);
    EXPECT_EQ(99500u - 1000u - 2u, w.idle);
    EXPECT_EQ(99497u, w.count);
    EXPECT_EQ(792000 - 3630 - 32, w.gap);
    in.class1 = true;
    EXPECT_EQ(-1, KvComputeTimingWords(in).gap) << "class 1 never uses the gap";

    // An exposure at or beyond the period leaves no idle time.
    in = {100, 500, 0, 1, 1, false, true};
    EXPECT_EQ(0u, KvComputeTimingWords(in).idle);
    in.exposureTicks = 98;
    EXPECT_EQ(0u, KvComputeTimingWords(in).idle);
    in.exposureTicks = 97;
    EXPECT_EQ(1u, KvComputeTimingWords(in).idle);
}

} // namespace
