// The bias DAC words, the bit stream on register 8, and the built-in bias sets they come from.
#include "KvBiasDac.h"
#include "KvSensorClass.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Column(uint32_t sensorClass, int gain, uint32_t column[20])
{
    for (int row = 0; row < KV_BIAS_ROWS; ++row)
        column[row] = KvDefaultBiasSet(sensorClass).value[gain][row].defaultValue;
}

// Each expected 16-bit half is (channel + 1) << 10 plus a 10-bit code, shifted left by 2. For
// channel 0 the low half is row 0: 800 mV of 3300 gives code 248, and (1024 + 248) * 4 is 0x13E0.
// The high half belongs to the row eight further on, here row 8 with 0 mV, which leaves the
// address alone.
TEST(KvBiasDac, Class1Gain0ChannelWords)
{
    uint32_t column[20];
    Column(1, 0, column);
    const uint32_t channels = KvSensorClass(1).biasChannels;
    EXPECT_EQ(0x100013E0u, KvDacChannelValue(column, 0, channels, 3300));
    EXPECT_EQ(0x2D902324u, KvDacChannelValue(column, 1, channels, 3300));
    // From channel index 2 on, word B carries only the channel address on class 1: row 10
    // ("V ref 3O", 1700 mV) is never loaded.
    EXPECT_EQ(0x3000u, KvDacChannelValue(column, 2, channels, 3300) >> 16);
    EXPECT_EQ(0x8000u, KvDacChannelValue(column, 7, channels, 3300) >> 16);
}

TEST(KvBiasDac, Class2LoadsSixteenRows)
{
    uint32_t column[20];
    Column(2, 3, column);
    const uint32_t channels = KvSensorClass(2).biasChannels;
    // Channel 4: row 4 "V rsth" 4000 mV -> 819, row 12 "V off" 420 mV (Gain 3) -> 86.
    const uint32_t value = KvDacChannelValue(column, 4, channels, 5000);
    EXPECT_EQ(((5u << 10 | 819u) << 2), value & 0xFFFF);
    EXPECT_EQ(((5u << 10 | 86u) << 2), value >> 16);
}

// The expected codes equal millivolts * 1024 / full scale, rounded down and limited to 1023. Full
// scale itself would give 1024 and needs the limit, while 3296 of 3300 gives 1022.76 and so 1022.
TEST(KvBiasDac, CodesSaturateAndScale)
{
    EXPECT_EQ(0u, KvDacCode(0, 3300));
    EXPECT_EQ(1023u, KvDacCode(3300, 3300));
    EXPECT_EQ(1023u, KvDacCode(65535, 3300));
    EXPECT_EQ(1023u, KvDacCode(3299, 3300));
    EXPECT_EQ(1022u, KvDacCode(3296, 3300));
    EXPECT_EQ(563u, KvDacCode(2750, 5000)) << "a revised class-1 board scales to 5000 mV";
    EXPECT_EQ(853u, KvDacCode(2750, 3300));
}

// The stream is 2 leading writes, 3 per bit and 2 closing ones, 100 in all. Bit b starts at offset
// 2 + 3 * (31 - b), which puts bit 0 at 95. The 0xEE fill makes a byte that was left unwritten
// fail its comparison.
TEST(KvBiasDac, BitStreamClocksThirtyTwoBitsMostSignificantFirst)
{
    uint8_t writes[KV_DAC_WRITES_PER_CHANNEL];
    std::memset(writes, 0xEE, sizeof writes);
    KvDacBitStream(0x80000001u, writes);
    EXPECT_EQ(0, writes[0]);
    EXPECT_EQ(4, writes[1]);
    const uint8_t one[3] = {5, 7, 5}, zero[3] = {4, 6, 4};
    EXPECT_EQ(0, std::memcmp(writes + 2, one, 3)) << "bit 31";
    for (int bit = 30; bit >= 1; --bit)
        EXPECT_EQ(0, std::memcmp(writes + 2 + 3 * (31 - bit), zero, 3)) << "bit " << bit;
    EXPECT_EQ(0, std::memcmp(writes + 95, one, 3)) << "bit 0";
    EXPECT_EQ(4, writes[98]);
    EXPECT_EQ(0, writes[99]);
}

TEST(KvSensorClass, BuiltInSetsKeepLabelsAndFullScale)
{
    const DefaultBiasValue& vref3 = KvDefaultBiasSet(1).value[2][2];
    EXPECT_STREQ("V ref 3", vref3.label);
    EXPECT_EQ(3300u, vref3.fullScale);
    EXPECT_EQ(2200u, vref3.defaultValue);
    EXPECT_STREQ("V dd", KvDefaultBiasSet(2).value[1][15].label);
    EXPECT_EQ(5000u, KvDefaultBiasSet(2).value[1][15].fullScale);
    // Class 2 has 16 bias rows, so rows 16 to 19 are the zero-filled remainder.
    EXPECT_STREQ("", KvDefaultBiasSet(2).value[0][16].label);
    EXPECT_EQ(0u, KvDefaultBiasSet(2).value[0][19].defaultValue);
    EXPECT_EQ(375u, KvDefaultBiasSet(2).value[3][0].defaultValue);
}

} // namespace
