// The parameter model on an open session, checked on the camera's side: ranges, refusals in
// their order, the tick figures, and the register writes of every setting.
#include "CameraRig.h"

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Get and Range carry their own checks, so a test reads as a list of ids and expected numbers. An
// ASSERT inside such a helper leaves the helper alone; the calling test runs on after the failure
// is recorded.
class ParameterTest : public CameraRig {
protected:
    uint32_t Get(uint32_t id)
    {
        // Both outputs start with a pattern that no test expects, so an output left unwritten
        // shows up as a wrong value instead of passing by luck.
        uint32_t value = 0xDEADBEEF, extra = 0xDEADBEEF;
        EXPECT_EQ(KV_SUCCESS, camera_->GetParameter(id, &value, &extra)) << "id " << id;
        // For the settings read through this helper the second output has to be overwritten with
        // 0. The row mask needs a buffer and is read directly.
        EXPECT_EQ(0u, extra);
        return value;
    }
    void Range(uint32_t id, uint32_t expectedMin, uint32_t expectedMax)
    {
        uint32_t lo = 0xDEADBEEF, hi = 0xDEADBEEF;
        ASSERT_EQ(KV_SUCCESS, camera_->GetParameterAttribute(id, &lo, &hi));
        EXPECT_EQ(expectedMin, lo) << "minimum of id " << id;
        EXPECT_EQ(expectedMax, hi) << "maximum of id " << id;
    }
    FakeCamera& cam() { return fake_[0]; }
};

TEST_F(ParameterTest, Class2RangesAfterOpen)
{
    OpenReady(2, 2, 12);
    // The upper limit follows the stored Period: 10000 - 1 = 9999, since an exposure has to be
    // shorter than its period.
    Range(KV_PARAM_EXPOSURE, 1, 9999);
    // The lower limit comes from the readout: (1728 + 10) rows x 100 clocks at 20 MHz = 8690 us,
    // and the expected 8734 is about half a percent above that.
    Range(KV_PARAM_PERIOD, 8734, 50000);
    Range(KV_PARAM_GAIN, 0, 3);
    Range(KV_PARAM_RECORD_MODE, 0, 1);
    Range(KV_PARAM_SYNC_IN_CFG, 0, 4);
    Range(KV_PARAM_ROI_Y0, 0, 1719);
    // With ROI-Y0 at 0, the lowest last row is 7, which leaves 8 rows. ROI-Y0 in turn stops at
    // 1719 while ROI-Y1 is 1727.
    Range(KV_PARAM_ROI_Y1, 7, 1727);
    Range(KV_PARAM_ROI_MODE, 0, 0);
    Range(KV_PARAM_ROW_MASK, 0, 0);
    Range(KV_PARAM_EXP_MODE, 0, 1);
    Range(KV_PARAM_PIX_GAIN, 0, 2);
    Range(KV_PARAM_OVERLAP_ROW, 0, 1727);
    Range(KV_PARAM_MODE_INDEX, 0, 12);
    Range(KV_PARAM_MODE_GROUP, 0, 4);
    Range(KV_PARAM_TRIGGER_IN_CFG, 0, 3);
    Range(KV_PARAM_POST_TRIGGER_FRAME, 0, 0xFFFFFFFFu);
    uint32_t lo, hi;
    // Id 16 has no range at all, so the query itself is refused.
    EXPECT_EQ(KV_ERROR_INVALID_ID, camera_->GetParameterAttribute(16, &lo, &hi));

    // Exposure mode 1 doubles the shortest period: 2 x 8734 = 17468. The switch is accepted
    // although the stored Period of 10000 is now below that limit, so a later change of Period has
    // to meet the new range.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXP_MODE, 1, 0));
    Range(KV_PARAM_PERIOD, 17468, 50000);
}

TEST_F(ParameterTest, Class1RangesAndRowMaskSupport)
{
    OpenReady(1, 1, 8);
    // One below the class 1 default Period of 2000.
    Range(KV_PARAM_EXPOSURE, 1, 1999);
    // 1034 rows of 100 clocks at 20 MHz, with the margin: longer than the default Period 2000,
    // which the open does not check.
    Range(KV_PARAM_PERIOD, 5196, 100000);
    Range(KV_PARAM_ROI_MODE, 0, 1);
    Range(KV_PARAM_MODE_INDEX, 0, 16);
    Range(KV_PARAM_MODE_GROUP, 0, 2);
}

// A tick is 8 clocks of the 20 MHz clock, so 1 us is 2.5 ticks. Exposure 5000 gives 12500; Period
// 10000 gives 25000, less 70 ticks of overhead = 24930; the readout is 1738 rows x 100 clocks / 8
// = 21725.
TEST_F(ParameterTest, TickFiguresAtTwentyMegahertz)
{
    OpenReady(2, 2, 12);
    EXPECT_EQ(12500u, camera_->m_exposureTicks) << "Exposure 5000 at open";
    EXPECT_EQ(24930u, camera_->m_periodTicks) << "Period 10000, class 2 variant 2, firmware 12";
    EXPECT_EQ(21725u, camera_->ReadoutTicks());
    // 1 us is 2.5 ticks, and 3 is expected: the half tick is not cut off.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 1, 0));
    EXPECT_EQ(3u, camera_->m_exposureTicks);
}

// The pairs on one id show which check comes first. Id 16 with value 1 is an invalid value, while
// the same id with 0 is an invalid id, so the range is tested before the id. OverlapRow, ModeIndex
// and ModeGroup behave alike: above the maximum the value is refused, within the range the id is,
// because these figures can be read but not set.
TEST_F(ParameterTest, RefusalsInTheirOrder)
{
    OpenReady(2, 2, 12);
    struct Case {
        int32_t id;
        uint32_t value;
        KvStatus expected;
    } cases[] = {
        {KV_PARAM_EXPOSURE, 10000, KV_ERROR_INVALID_VALUE}, // equal to Period
        {KV_PARAM_EXPOSURE, 0, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_PERIOD, 8733, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_PERIOD, 50001, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_GAIN, 4, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_ROI_MODE, 1, KV_ERROR_INVALID_VALUE}, // firmware 12 cannot take a row mask
        {KV_PARAM_ROI_Y1, 6, KV_ERROR_INVALID_VALUE},
        {16, 0, KV_ERROR_INVALID_ID},
        {-1, 0, KV_ERROR_INVALID_ID},
        {16, 1, KV_ERROR_INVALID_VALUE},
        {-1, 1, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_OVERLAP_ROW, 1728, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_OVERLAP_ROW, 0, KV_ERROR_INVALID_ID},
        {KV_PARAM_MODE_INDEX, 12, KV_ERROR_INVALID_ID},
        {KV_PARAM_MODE_INDEX, 13, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_MODE_GROUP, 4, KV_ERROR_INVALID_ID},
        {KV_PARAM_ROW_MASK, 0, KV_ERROR_INVALID_ARG}, // a null mask address
    };
    // The cases share one session and rely on each refusal leaving the settings alone; an accepted
    // Period, for example, would move the Exposure limit for the cases after it.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, camera_->SetParameter(c.id, c.value, 0)) << "id " << c.id << " value " << c.value;
    }
    EXPECT_TRUE(cam().writes.empty()) << "a refused value sends nothing: " << cam().frames;
    EXPECT_EQ(5000u, Get(KV_PARAM_EXPOSURE));
    // The largest legal exposure still goes through, so the refusals above do not come from a
    // session that refuses everything.
    EXPECT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 9999, 0));
}

TEST_F(ParameterTest, ExposureAndPeriodWriteTheTimingRegisters)
{
    OpenReady(2, 2, 12);
    // 5000 is already the stored value, yet setting it sends the full timing again: the idle time
    // in registers 4 to 7 and the period count, 24930 - 3, in 40 to 43, lowest byte first.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 5000, 0));
    // idle = 24930 - 12500 - 2 = 12428 (0x308C); count = 24927 (0x615F)
    const std::vector<FakeWrite> expected = {{4, 0x8C},  {5, 0x30},  {6, 0},  {7, 0},
                                             {40, 0x5F}, {41, 0x61}, {42, 0}, {43, 0}};
    EXPECT_EQ(expected, cam().writes) << cam().frames;

    // Lowering Period below Exposure is accepted; the idle time is then 0.
    cam().ClearLog();
    // The order matters: Period 9000 first brings the Exposure limit to 8999, then Period drops to
    // 8800, still above the minimum of 8734. The exposure is now about 22498 ticks against a
    // period of 22000 - 70 = 21930, so the idle time would be negative and has to be sent as 0.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PERIOD, 9000, 0));
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 8999, 0));
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PERIOD, 8800, 0));
    EXPECT_EQ(8999u, Get(KV_PARAM_EXPOSURE));
    // The OR of the four bytes is 0 just when each of them is 0.
    EXPECT_EQ(0, cam().registers[4] | cam().registers[5] | cam().registers[6] | cam().registers[7]);
}

TEST_F(ParameterTest, Firmware18AddsTheGapRegisters)
{
    OpenReady(2, 2, 18);
    // Few rows and the longest period make the gap large and positive. Both are set before the log
    // is cleared, so that the write count below covers the Exposure change alone.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_ROI_Y1, 7, 0)); // 8 rows
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PERIOD, 50000, 0));
    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 1000, 0));
    // period 125000 - 70 ticks, exposure 2500: c = 100 x 9 + 200 = 1100;
    // gap = 8 x (124930 - 2500) - 2200 - 32 = 977208 = 0x0EE938
    ASSERT_EQ(11u, cam().writes.size()) << cam().frames;
    // Eight timing registers plus three gap registers make the 11 writes; the 24-bit gap goes out
    // lowest byte first.
    EXPECT_EQ((Bytes{0x38, 0xE9, 0x0E}), (Bytes{cam().registers[76], cam().registers[77], cam().registers[78]}));

    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_ROI_Y1, 1727, 0));
    // 40000 us is 100000 ticks, which leaves 8 x (124930 - 100000) = 199440 clocks, less than the
    // 2 x 100 x 1728 = 345600 that the rows alone take. A gap below zero is sent as 0xFFFFFF.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 40000, 0)); // gap negative
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF}), (Bytes{cam().registers[76], cam().registers[77], cam().registers[78]}));
}

// Several settings share register 1, so each change has to keep the bits of the others. The steps
// run on one session and each expected byte builds on the one before: Sync 0 gives 0x74 because
// bit 2 was left by the Sync 2 step just ahead of it. Reordering the steps changes the expected
// bytes.
TEST_F(ParameterTest, ControlRegisterBits)
{
    OpenReady(2, 2, 19);
    EXPECT_EQ(0x70, cam().registers[1]) << "bit 4 and record mode 1 after open";
    // Read off the steps: record mode 1 is 0x60, exposure mode 1 is 0x08, row-mask mode is 0x80.
    // Sync 1 to 4 set bit 0 and put 0, 4, 2 and 6 in bits 1 and 2.
    struct Step {
        int32_t id;
        uint32_t value;
        uint8_t control;
    } steps[] = {
        {KV_PARAM_SYNC_IN_CFG, 3, 0x73}, {KV_PARAM_SYNC_IN_CFG, 4, 0x77}, {KV_PARAM_SYNC_IN_CFG, 2, 0x75},
        {KV_PARAM_SYNC_IN_CFG, 0, 0x74}, // 0 clears bit 0 only
        {KV_PARAM_SYNC_IN_CFG, 1, 0x71}, {KV_PARAM_EXP_MODE, 1, 0x79},    {KV_PARAM_RECORD_MODE, 0, 0x19},
        {KV_PARAM_ROI_MODE, 1, 0x99},    {KV_PARAM_ROI_MODE, 0, 0x19},    {KV_PARAM_EXP_MODE, 0, 0x11},
        {KV_PARAM_RECORD_MODE, 1, 0x71},
    };
    for (const Step& s : steps) {
        cam().ClearLog();
        ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(s.id, s.value, 0));
        // The whole log is compared, so a setting that also touched another register would fail
        // here.
        EXPECT_EQ((std::vector<FakeWrite>{{1, s.control}}), cam().writes)
            << "id " << s.id << " = " << s.value << ": " << cam().frames;
    }
}

TEST_F(ParameterTest, PixGainTriggerInAndRows)
{
    OpenReady(2, 2, 12);
    // The register counts the other way round: PixGain v is sent as 2 - v.
    const uint8_t pixGain[] = {2, 1, 0};
    for (uint32_t v = 0; v < 3; ++v) {
        cam().ClearLog();
        ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PIX_GAIN, v, 0));
        EXPECT_EQ((std::vector<FakeWrite>{{44, pixGain[v]}}), cam().writes);
    }
    // Settings 1 and 2 send the same byte, so the register alone cannot tell them apart.
    const uint8_t trigger[] = {1, 5, 5, 0};
    for (uint32_t v = 0; v < 4; ++v) {
        cam().ClearLog();
        ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_TRIGGER_IN_CFG, v, 0));
        EXPECT_EQ((std::vector<FakeWrite>{{2, trigger[v]}}), cam().writes);
    }
    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_ROI_Y0, 0x123, 0));
    // Changing the first row sends both ends of the range, low byte first: 0x0123 to 12 and 13,
    // and the unchanged last row 1727 = 0x06BF to 16 and 17.
    EXPECT_EQ((std::vector<FakeWrite>{{12, 0x23}, {13, 0x01}, {16, 0xBF}, {17, 0x06}}), cam().writes);
    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_POST_TRIGGER_FRAME, 77, 0));
    // This setting is kept in the session and needs no camera register.
    EXPECT_TRUE(cam().writes.empty());
    EXPECT_EQ(77u, Get(KV_PARAM_POST_TRIGGER_FRAME));
}

// The mask holds one byte per sensor row, and any nonzero byte selects its row. Its address
// travels in the two 32-bit value arguments, low half first.
TEST_F(ParameterTest, RowMaskSendsTheRowList)
{
    OpenReady(2, 2, 19);
    std::vector<uint8_t> mask(1728, 0);
    mask[3] = 1;
    mask[300] = 7;
    const uintptr_t address = reinterpret_cast<uintptr_t>(mask.data());
    // The widening to 64 bits keeps the shift by 32 defined where a pointer has 32 bits.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_ROW_MASK, static_cast<uint32_t>(address),
                                                static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32)));
    // After the 1 to register 104 comes each selected row as a pair in 105 and 106: row 3 as 3, 0
    // and row 300 = 0x012C as 0x2C, 1. The range registers then carry 0 and the number of selected
    // rows minus one, here 1.
    EXPECT_EQ((std::vector<FakeWrite>{
                  {104, 1}, {105, 3}, {106, 0}, {105, 0x2C}, {106, 1}, {12, 0}, {13, 0}, {16, 1}, {17, 0}}),
              cam().writes)
        << cam().frames;
    EXPECT_EQ(0u, Get(KV_PARAM_ROI_Y0)) << "the stored range keeps its values";
    EXPECT_EQ(1727u, Get(KV_PARAM_ROI_Y1));

    std::vector<uint8_t> back(1729, 0xEE);
    uint32_t extra = 5;
    ASSERT_EQ(KV_SUCCESS, camera_->GetParameter(KV_PARAM_ROW_MASK, back.data(), &extra));
    // The mask comes back byte for byte: the 7 at row 300 is returned as 7, not reduced to 1.
    EXPECT_EQ(0, std::memcmp(mask.data(), back.data(), 1728));
    EXPECT_EQ(0xEE, back[1728]) << "exactly height bytes are written";
    EXPECT_EQ(0u, extra);

    // In row-mask mode the active rows are the selected ones.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_ROI_MODE, 1, 0));
    EXPECT_EQ(2u, camera_->ActiveRows());

    cam().ClearLog();
    std::vector<uint8_t> none(1728, 0);
    const uintptr_t noneAddress = reinterpret_cast<uintptr_t>(none.data());
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_ROW_MASK, static_cast<uint32_t>(noneAddress),
                                                static_cast<uint32_t>(static_cast<uint64_t>(noneAddress) >> 32)));
    // No selected row gives 0 - 1, which goes out as 0xFFFF in registers 16 and 17.
    EXPECT_EQ((std::vector<FakeWrite>{{104, 1}, {12, 0}, {13, 0}, {16, 0xFF}, {17, 0xFF}}), cam().writes);
}

TEST_F(ParameterTest, DerivedValues)
{
    OpenReady(2, 2, 12);
    // Exposure 12500 ticks + readout 21725 > period 24930: overlapped;
    // row = MulDiv(24930 - 12500, 1738, 21725) = 994 (994.4), + 1 from firmware 11 on.
    EXPECT_EQ(995u, Get(KV_PARAM_OVERLAP_ROW));
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_GAIN, 3, 0));
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PIX_GAIN, 2, 0));
    EXPECT_EQ(11u, Get(KV_PARAM_MODE_INDEX));
    EXPECT_EQ(3u, Get(KV_PARAM_MODE_GROUP));

    // 3 ticks of exposure + 21725 of readout fit into 24930, so exposure and readout no longer
    // overlap and there is no row to report. The output is set to 0 along with the error.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 1, 0));
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(KV_ERROR_NOT_AVAILABLE, camera_->GetParameter(KV_PARAM_OVERLAP_ROW, &value, nullptr));
    EXPECT_EQ(0u, value);
}

TEST_F(ParameterTest, Class1ModesAndOverlapRow)
{
    OpenReady(1, 1, 8);
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_GAIN, 2, 0));
    // Overlap is established first, so the refusal below comes from the sensor class and not from
    // a missing overlap as in the class 2 case.
    ASSERT_EQ(1u, camera_->IsOverlapped()) << "1900 us exposure + 1034 rows of readout in 2000 us";
    EXPECT_EQ(5u, Get(KV_PARAM_MODE_INDEX));
    EXPECT_EQ(1u, Get(KV_PARAM_MODE_GROUP));
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(KV_ERROR_NOT_AVAILABLE, camera_->GetParameter(KV_PARAM_OVERLAP_ROW, &value, nullptr));
    EXPECT_EQ(0u, value);
}

TEST_F(ParameterTest, UnknownIdsOnRead)
{
    OpenReady(2, 2, 12);
    uint32_t value = 0xDEADBEEF, extra = 0xDEADBEEF;
    EXPECT_EQ(KV_ERROR_INVALID_ID, camera_->GetParameter(16, &value, &extra));
    // An unknown id leaves the value untouched, unlike a figure that is not available, which is
    // set to 0. The second output is cleared even here.
    EXPECT_EQ(0xDEADBEEFu, value);
    EXPECT_EQ(0u, extra);
}

} // namespace
