// Opening and closing a session on the fake camera line: the open sequence in its order, the
// bias voltages it loads, the stored settings it reads, and what the close leaves behind.
#include "CameraRig.h"
#include "KvBaudRate.h"
#include "KvDriverState.h"

#include <cstdlib>
#include <string>

namespace {

using Writes = std::vector<FakeWrite>;

// Spells one register write as the fake camera's log does, trailing space included, so that
// expected sequences can be joined and compared as one string.
std::string W(int reg, int value)
{
    return "W" + std::to_string(reg) + "=" + std::to_string(value) + " ";
}

// The class-2 sensor set-up with the table column of firmware 11 and later, then the set-up word 802.
std::string Class2SetupNewFirmware()
{
    // The four-byte block carries the set-up word and the 8 to register 116 follows it; the order
    // of these frames is part of what is checked.
    return W(84, 3) + W(85, 8) + W(86, 255) + W(87, 8) + W(88, 129) + W(89, 15) + W(90, 0) + W(91, 0) + W(92, 1) +
           W(93, 0) + "B4 " + W(116, 8);
}

class SessionTest : public CameraRig {};

// Compares the complete log of an open, so an added, dropped or moved write fails. The bias writes
// to register 8 do not appear in that log and are checked separately through WritesTo.
TEST_F(SessionTest, Class2OpenSequence)
{
    const KvCameraDescriptor d = Descriptor(2, 2, 12);
    PrepareInfo(d);
    ASSERT_EQ(KV_SUCCESS, Open(d));
    EXPECT_EQ(1u, camera_->m_desc.isOpen);

    const std::string strobe = W(254, 1) + W(254, 0);
    const std::string expected = "B4 B4 " + W(116, 7) +              // information block
                                 strobe + Class2SetupNewFirmware() + // (bias load here: register 8)
                                 strobe + Class2SetupNewFirmware() + Class2SetupNewFirmware() + W(4, 0x8C) +
                                 W(5, 0x30) + W(6, 0) + W(7, 0) +                  // idle 12428
                                 W(40, 0x5F) + W(41, 0x61) + W(42, 0) + W(43, 0) + // 24927
                                 W(1, 0x70) + W(1, 0x70) + W(44, 2) + W(1, 0x70) + W(2, 1) + W(1, 0x70) + W(12, 0) +
                                 W(13, 0) + W(16, 0xBF) + W(17, 6);
    EXPECT_EQ(expected, fake_[0].frames);
    // Two blocks belong to reading the information block and three to the three sensor set-ups.
    // The first set-up block is therefore at index 2, and it holds 802 = 0x0322, lowest byte
    // first.
    ASSERT_EQ(2u + 3u, fake_[0].blocks.size());
    EXPECT_EQ((std::vector<uint8_t>{0x22, 0x03, 0, 0}), fake_[0].blocks[2]) << "set-up word 802";

    // The built-in class-2 set, Gain 0: channel 0 carries "V adh" 1000 mV (code 204) and row 8.
    const std::vector<uint32_t> dac = FakeDecodeDacValues(fake_[0].WritesTo(8));
    ASSERT_EQ(8u, dac.size());
    // Each value packs two rows: the low half is row 0, the high half row 8. A code is millivolts
    // x 1024 / 5000, cut to a whole number, shifted left by 2 under the channel bits: 1000 mV
    // gives 204, then 0x330, then 0x1330. Row 8 is 0 and leaves 0x1000.
    EXPECT_EQ(0x10001330u, dac[0]);
    // Eight values take 800 writes, 100 register writes for each.
    EXPECT_EQ(800u, fake_[0].WritesTo(8).size());

    EXPECT_EQ(1u, camera_->m_recordMode);
    EXPECT_EQ(1727u, camera_->m_roiY1);
    EXPECT_EQ(KV_BAUD_57600, fake_[0].baudSet);
}

// A single nonzero word makes the block's table count as present, and then it replaces the
// built-in set as a whole instead of being merged with it.
TEST_F(SessionTest, BiasFromTheBlockWhenOneWordIsSet)
{
    const KvCameraDescriptor d = Descriptor(2, 2, 12);
    PrepareInfo(d);
    // The voltages are 16-bit words starting at 0x18, so row 8 of the first column lies 2 x 8
    // bytes further on.
    fake_[0].SetInfoWord(0x18 + 2 * 8, 777); // Gain 0, row 8: every other value is 0 now
    ASSERT_EQ(KV_SUCCESS, Open(d));
    const std::vector<uint32_t> dac = FakeDecodeDacValues(fake_[0].WritesTo(8));
    ASSERT_EQ(8u, dac.size());
    // 777 x 1024 / 5000 = 159.1, so the code is 159 = 0x9F; shifted left by 2 it is 0x27C.
    EXPECT_EQ(0x127C1000u, dac[0]) << "row 0 is 0, row 8 is 777 mV (code 159)";
    EXPECT_EQ(0x20002000u, dac[1]);
    // The built-in set is not zero here, so a 0 shows that nothing of it remained.
    EXPECT_EQ(0u, camera_->m_bias[1][0]);
}

// The same voltages need different codes on each full scale: 800 mV is 800 x 1024 / 3300 = 248 at
// revision 1 and 800 x 1024 / 5000 = 163 at revision 2. Shifted left by 2 they give 0x3E0 and
// 0x28C.
TEST_F(SessionTest, Class1FullScaleFollowsTheHardwareRevision)
{
    const struct {
        uint16_t revision;
        uint32_t channel0;
        uint32_t channel1;
    } cases[] = {
        {1, 0x100013E0u, 0x2D902324u}, // 3300 mV full scale
        {2, 0x1000128Cu, 0x28F42214u}, // 5000 mV: 800 -> 163, 650 -> 133, 2800 -> 573
    };
    for (const auto& c : cases) {
        // A new fake camera empties the logs, so the counts below cover one open.
        fake_[0] = FakeCamera();
        const KvCameraDescriptor d = Descriptor(1, 1, 8);
        PrepareInfo(d, c.revision);
        // The word is wider than the register: of 0x111 only the low byte 0x11 reaches register
        // 80.
        fake_[0].SetInfoWord(0xC6, 0x111);
        fake_[0].SetInfoWord(0xC8, 0x22);
        fake_[0].SetInfoWord(0xCA, 0x33);
        ASSERT_EQ(KV_SUCCESS, Open(d));
        const std::vector<uint32_t> dac = FakeDecodeDacValues(fake_[0].WritesTo(8));
        ASSERT_EQ(8u, dac.size()) << "one load at open";
        EXPECT_EQ(c.channel0, dac[0]) << "revision " << c.revision;
        EXPECT_EQ(c.channel1, dac[1]) << "revision " << c.revision;
        const std::string& f = fake_[0].frames;
        // The three words go out after the last strobe and before the timing, which starts at
        // register 4.
        EXPECT_NE(std::string::npos, f.find(W(254, 0) + W(80, 0x11) + W(81, 0x22) + W(48, 0x33) + "W4=")) << f;
        EXPECT_EQ(std::string::npos, f.find("W84")) << "no class-2 set-up on class 1";
    }
}

// What the file says is not taken over blindly: RecordMode 0 gives way to 1, Gain 9 falls back to
// 0, and ROIMode 1 holds from firmware 8 on but not with 7. Period 20000 becomes 20000 x 2.5 =
// 50000 ticks; class 1 has no overhead taken off here.
TEST_F(SessionTest, StoredSettingsAtOpen)
{
    const std::string file = "<Torvik-Configuration>\n  <Period>20000</Period>\n  <RecordMode>0</RecordMode>\n"
                             "  <ROIMode>1</ROIMode>\n  <Gain>9</Gain>\n  <PixGain>1</PixGain>\n"
                             "</Torvik-Configuration>\n";
    const struct {
        uint32_t firmware;
        uint32_t roiMode;
    } cases[] = {{7, 0}, {8, 1}};
    for (const auto& c : cases) {
        fake_[0] = FakeCamera();
        WriteConfig(4711, file);
        const KvCameraDescriptor d = Descriptor(1, 1, c.firmware);
        PrepareInfo(d);
        ASSERT_EQ(KV_SUCCESS, Open(d));
        EXPECT_EQ(20000u, camera_->m_period);
        EXPECT_EQ(50000u, camera_->m_periodTicks);
        EXPECT_EQ(1u, camera_->m_recordMode) << "record mode 1 after every open";
        EXPECT_EQ(c.roiMode, camera_->m_roiMode) << "firmware " << c.firmware;
        EXPECT_EQ(0u, camera_->m_gain) << "a Gain beyond the bias columns falls back to 0";
        EXPECT_EQ(1u, camera_->m_pixGain);
        // Row-mask mode sends the row list (all 1024 rows) instead of the row range.
        EXPECT_EQ(c.roiMode == 1 ? 1024u : 0u, fake_[0].WritesTo(105).size());
        // 0x70 is the usual state after an open; row-mask mode adds 0x80.
        EXPECT_EQ(c.roiMode == 1 ? 0xF0 : 0x70, fake_[0].registers[1]);
    }
}

TEST_F(SessionTest, CloseWritesTheFileAndClosesThePort)
{
    OpenReady(2, 2, 12);
    // The largest value checks the text form as well: the file shows it as -1, and the next open
    // has to turn that back into 0xFFFFFFFF.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_POST_TRIGGER_FRAME, 0xFFFFFFFFu, 0));
    ASSERT_EQ(KV_SUCCESS, camera_->CloseSession());
    EXPECT_EQ(1, fake_[0].closes);
    EXPECT_EQ(0u, camera_->m_desc.isOpen);
    EXPECT_EQ(nullptr, camera_->m_serialRef);
    EXPECT_EQ("<Torvik-Configuration>\r\n"
              "  <Exposure>5000</Exposure>\r\n"
              "  <Period>10000</Period>\r\n"
              "  <Gain>0</Gain>\r\n"
              "  <RecordMode>1</RecordMode>\r\n"
              "  <SyncInCfg>0</SyncInCfg>\r\n"
              "  <ExpMode>0</ExpMode>\r\n"
              "  <PixGain>0</PixGain>\r\n"
              "  <ROIMode>0</ROIMode>\r\n"
              "  <ROI-Y0>0</ROI-Y0>\r\n"
              "  <ROI-Y1>1727</ROI-Y1>\r\n"
              "  <TriggerInCfg>0</TriggerInCfg>\r\n"
              "  <PostTriggerFrame>-1</PostTriggerFrame>\r\n"
              "</Torvik-Configuration>\r\n",
              ReadConfig(4711));

    // The next open reads it back.
    fake_[0].ClearLog();
    // Open replaces the closed session with a new object, so the value can come from the file
    // alone.
    ASSERT_EQ(KV_SUCCESS, Open(Descriptor(2, 2, 12)));
    EXPECT_EQ(0xFFFFFFFFu, camera_->m_postTriggerFrame);
}

TEST_F(SessionTest, NoConfigurationDirectoryMeansNoFile)
{
    // A folder that does not fit a path is refused, never cut to another one.
    setenv("KVCORE_CONFIG_DIR", std::string(300, 'd').c_str(), 1);
    // The open succeeds all the same: stored settings are optional, and only the save and load
    // calls report 0.
    OpenReady(2, 2, 12);
    EXPECT_EQ(0, camera_->SaveConfiguration());
    EXPECT_EQ(0, camera_->LoadConfiguration());
}

TEST_F(SessionTest, OpenFailures)
{
    const KvCameraDescriptor d = Descriptor(2, 2, 12);
    PrepareInfo(d);

    delete camera_;
    camera_ = new CCamera;
    // This port is not bound to the fake line, so it has no serial functions to call.
    EXPECT_EQ(KV_ERROR_DEVICE, camera_->OpenSession(d, new CCLPort)) << "no serial DLL";

    fake_[0].initResult = CL_ERR_PORT_IN_USE;
    EXPECT_EQ(KV_ERROR_DEVICE, Open(d));
    fake_[0].initResult = 0;
    fake_[0].nullReference = true;
    // Initialising succeeds here but yields no serial reference, which is reported as not found
    // and not as a device error.
    EXPECT_EQ(KV_ERROR_NOT_FOUND, Open(d));
    EXPECT_TRUE(fake_[0].writes.empty());

    KvCameraDescriptor onPort1 = d;
    // 0x301 has the low byte 1. Port 0 still returns a null reference from the step above, so a
    // successful open can only have gone through port 1.
    onPort1.cameraKey = 0x301; // port index from the key's low 8 bits
    fake_[1].SetInfo(4711, 3, 0);
    ASSERT_EQ(KV_SUCCESS, Open(onPort1));
    EXPECT_FALSE(fake_[1].writes.empty());
}

// With no answer the clock stays at 0 and the tick figures with it. The session opens on the
// built-in bias set, and the limits must work without a readout time.
TEST_F(SessionTest, UnreadableBlockLeavesAUsableSession)
{
    fake_[0].answers = false;
    ASSERT_EQ(KV_SUCCESS, Open(Descriptor(2, 2, 12)));
    EXPECT_EQ(0u, camera_->m_clockHz);
    EXPECT_EQ(0u, camera_->m_exposureTicks);
    EXPECT_EQ(1000u, camera_->m_bias[0][0]) << "the built-in set";
    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(KV_SUCCESS, camera_->GetParameterAttribute(KV_PARAM_PERIOD, &lo, &hi));
    // Without a known readout time the shortest period drops to 1.
    EXPECT_EQ(1u, lo);
    EXPECT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PERIOD, 1, 0));
    // With Period 1 the exposure limit is 0, below its minimum of 1, so no exposure fits.
    EXPECT_EQ(KV_ERROR_INVALID_VALUE, camera_->SetParameter(KV_PARAM_EXPOSURE, 1, 0));
    // Taking the overhead off 0 ticks would go below zero.
    EXPECT_EQ(0u, camera_->m_periodTicks) << "no overhead is taken from an unknown tick count";
    uint32_t row = 7;
    EXPECT_EQ(KV_ERROR_NOT_AVAILABLE, camera_->GetParameter(KV_PARAM_OVERLAP_ROW, &row, nullptr));
    EXPECT_EQ(0u, row);
}

// The supported rates are a bit mask. A preferred rate in it is used; otherwise the highest
// offered one up to 16 is, so 0x17 gives 16 and 0x06 gives 4. An empty mask gives 1, and a failed
// query leaves the fake's rate at 0. For 0x108 the bit 8 is enough, and the full value is passed
// on.
TEST_F(SessionTest, BaudRateAtOpen)
{
    const KvCameraDescriptor d = Descriptor(2, 2, 12);
    const struct {
        int32_t preferred;
        uint32_t supported;
        int32_t result;
        uint32_t expected;
    } cases[] = {
        {8, 0x1F, 0, 8},         {8, 0x17, 0, 16}, {8, 0x06, 0, 4}, {8, 0x01, 0, 1},
        {0x108, 0x0F, 0, 0x108}, {0, 0xFF, 0, 16}, {8, 0x00, 0, 1}, {8, 0x1F, CL_ERR_TIMEOUT, 0},
    };
    for (const auto& c : cases) {
        fake_[0] = FakeCamera();
        PrepareInfo(d);
        fake_[0].supportedBaud = c.supported;
        fake_[0].supportedBaudResult = c.result;
        g_driver.preferredBaudRate = c.preferred;
        ASSERT_EQ(KV_SUCCESS, Open(d));
        EXPECT_EQ(c.expected, fake_[0].baudSet) << "preferred " << c.preferred << " mask " << c.supported;
    }
    // The preference is global to the driver, so it is put back for the tests that follow.
    g_driver.preferredBaudRate = KV_BAUD_57600;
}

// Discovery falls back downward from 8: with only 16 on offer it takes 1, where an open takes 16.
// Without a preference it starts at 8 even if higher rates are offered.
TEST(KvBaudRate, DiscoveryFallsBackFrom57600)
{
    EXPECT_EQ(8u, KvChooseBaudRate(0x1F, 8, KvBaudFallback::Discovery));
    EXPECT_EQ(4u, KvChooseBaudRate(0x07, 8, KvBaudFallback::Discovery));
    EXPECT_EQ(1u, KvChooseBaudRate(0x10, 8, KvBaudFallback::Discovery));
    EXPECT_EQ(8u, KvChooseBaudRate(0xFF, 0, KvBaudFallback::Discovery));
    EXPECT_EQ(0x108u, KvChooseBaudRate(0x08, 0x108, KvBaudFallback::Discovery));
    EXPECT_EQ(16u, KvChooseBaudRate(0x10, 8, KvBaudFallback::Open));
}

} // namespace
