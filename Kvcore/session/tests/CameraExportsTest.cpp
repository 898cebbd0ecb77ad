// The camera exports of the driver end to end, in every tree (Kvcore.dll under Wine,
// libkvcore.so natively): discovery, open and close, parameters, commands, the configuration
// file, information, status and EEPROM, against copies of the simulated camera in a serial
// directory of the test's own, checked on the camera's side through the simulated camera's
// inspection functions.
#include "CameraExportsFixture.h"

#include <cstring>

namespace camera_exports {
namespace {

// Runs one discovery over six simulated cameras, sorts the descriptors by key, compares each with
// a table of expected values, then repeats the call with a smaller count.
TEST_F(CameraExports, DiscoveryDescribesEveryCamera)
{
    Machine();
    KvCameraDescriptor cameras[8];
    // The 0xFF fill serves as a marker: a descriptor that discovery did not write still shows
    // 0xFFFFFFFF in structSize, so writing past the returned count of 6 would show in cameras[6].
    std::memset(cameras, 0xFF, sizeof cameras);
    ASSERT_EQ(6u, Discover(cameras, 8));
    const KvCameraDescriptor untouched = cameras[7];
    EXPECT_EQ(0xFFFFFFFFu, cameras[6].structSize) << "elements beyond the count are not written";

    // bit is indexed by port, that is by cameraKey - 1280. bit[1] stays null because port 1 holds
    // no camera, and for that reason the assertion after the loop leaves it out.
    const KvCameraDescriptor* bit[6] = {};
    const KvCameraDescriptor* other = nullptr;
    for (int i = 0; i < 6; ++i) {
        const KvCameraDescriptor& d = cameras[i];
        EXPECT_EQ(180u, d.structSize);
        EXPECT_EQ(0u, d.isOpen);
        // Both the tag and the key range are tested before the subtraction is used as an index, so
        // key 1285 lands in bit[5] and the camera with key 0 goes to other instead of indexing out
        // of bounds.
        if (d.grabberTag == 5 && d.cameraKey >= 1280 && d.cameraKey < 1286)
            bit[d.cameraKey - 1280] = &d;
        else
            other = &d;
    }
    // Within a DLL the ports come in ascending order.
    ASSERT_TRUE(bit[0] && bit[2] && bit[3] && bit[4] && bit[5] && other);
    // These pointers point into the same array, so comparing them compares the positions of the
    // descriptors in the discovery list.
    EXPECT_LT(bit[0], bit[2]);
    EXPECT_LT(bit[2], bit[3]);

    const struct {
        const KvCameraDescriptor* d;
        uint32_t sensorClass, variant, width, height, firmware, class1, number;
    } rows[] = {
        {bit[0], 2, 2, 2320, 1728, 12, 0, 910001}, {bit[2], 2, 3, 2288, 1728, 1, 0, 910002},
        {bit[3], 1, 1, 1280, 1024, 7, 1, 910003},  {bit[4], 1, 1, 1280, 1024, 8, 1, 910004},
        {bit[5], 2, 2, 2320, 1728, 19, 0, 910005}, {other, 1, 1, 1280, 1024, 8, 1, 910006},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.number, r.d->cameraNumber);
        EXPECT_EQ(r.sensorClass, r.d->sensorClass) << r.number;
        EXPECT_EQ(r.variant, r.d->sensorVariant) << r.number;
        EXPECT_EQ(r.width, r.d->width) << r.number;
        EXPECT_EQ(r.height, r.d->height) << r.number;
        EXPECT_EQ(r.firmware, r.d->firmwareVersion) << r.number << ": register 3, 1 when it reads 0";
        EXPECT_EQ(r.class1, r.d->class1Flag) << r.number;
    }
    EXPECT_EQ(0u, other->cameraKey);
    EXPECT_EQ(0u, other->grabberTag);
    EXPECT_EQ(7u, bit[0]->modelCode);
    EXPECT_EQ(4660u, bit[0]->configCode);
    EXPECT_STREQ("first port", bit[0]->portIdentifier);

    // A smaller count takes the first descriptors of the list.
    KvCameraDescriptor two[3];
    // The array has one element more than the count passed, so a write past the requested two
    // would destroy the marker in two[2].
    std::memset(two, 0xFF, sizeof two);
    ASSERT_EQ(2u, Discover(two, 2));
    EXPECT_EQ(0, std::memcmp(&two[0], &cameras[0], 2 * sizeof(KvCameraDescriptor)));
    EXPECT_EQ(0xFFFFFFFFu, two[2].structSize);
    (void)untouched;
}

// Returns the code of the rate the port runs at. It uses EXPECT because a fatal assertion is
// allowed only in functions that return void; if the call fails, the 0 it starts from matches none
// of the codes expected below.
uint32_t BaudRate(const SimInspector& sim, uint32_t port)
{
    uint32_t code = 0;
    EXPECT_EQ(SIM_OK, sim.GetBaudRate(port, &code));
    return code;
}

// The count starts at 99 so that a failed call is not mistaken for 0, which the tests read as a
// closed port.
uint32_t OpenCount(const SimInspector& sim, uint32_t port)
{
    uint32_t count = 99;
    EXPECT_EQ(SIM_OK, sim.GetOpenCount(port, &count));
    return count;
}

// Each rate code is a single bit, and a camera supports a rate when that bit is in its mask. With
// code 8 preferred, 0x1F contains it and gives 8, 0x07 lacks it and falls back to 4, and 0x10
// holds only 16, which discovery does not try here, so the port ends at 1.
TEST_F(CameraExports, BaudRatesAndPortsLeftClosed)
{
    Machine();
    KvCameraDescriptor cameras[8];
    ASSERT_EQ(6u, Discover(cameras, 8));
    // Preferred 57600 baud (code 8): taken when supported, else the fallback list.
    EXPECT_EQ(8u, BaudRate(*sim_, 0)) << "mask 0x1F";
    EXPECT_EQ(4u, BaudRate(*sim_, 3)) << "mask 0x07";
    EXPECT_EQ(1u, BaudRate(*sim_, 5)) << "mask 0x10: discovery uses rates above 57600 only when preferred";
    for (uint32_t port = 0; port < 6; ++port)
        EXPECT_EQ(0u, OpenCount(*sim_, port)) << "discovery closes port " << port;

    // Opening chooses the rate anew: mask 0x10 contains code 16, so the same port that discovery
    // left at 1 now runs at 16.
    KvCameraHandle camera = Open(1285);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(16u, BaudRate(*sim_, 5)) << "the open's fallback list starts at 115200";
    EXPECT_EQ(1u, OpenCount(*sim_, 5));
    Close(camera);
    EXPECT_EQ(0u, OpenCount(*sim_, 5));

    ASSERT_EQ(KV_SUCCESS, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, 0));
    ASSERT_EQ(6u, Discover(cameras, 8));
    // Mask 0x1F would also allow 16; getting 8 shows that discovery's own fallback list, unlike
    // that of the open, does not begin at 115200.
    EXPECT_EQ(8u, BaudRate(*sim_, 0)) << "no preference: the fallback list decides";
    // The preference belongs to no camera handle and outlasts the calls above, so 57600 is put
    // back for whatever runs next.
    ASSERT_EQ(KV_SUCCESS, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, KV_BAUD_57600));
}

// Follows the timing values from microseconds to the register contents, then checks the limits,
// the overlap row and the bias word that depend on the current parameters. The steps build on each
// other, so their order matters.
TEST_F(CameraExports, OpenClass2AndTheTimingOnTheCamera)
{
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    EXPECT_EQ(1u, Get(camera, KV_PARAM_RECORD_MODE));
    EXPECT_EQ(0u, Get(camera, KV_PARAM_ROI_MODE));
    // 20 MHz, 8 clocks per tick: Period 10000 is 25000 ticks - 70 = 24930; Exposure 5000 is 12500.
    EXPECT_EQ(24927u, Registers(*sim_, 0, 40, 4));
    // The four registers from 4 on hold what the exposure leaves of the period, less 2: 24930 -
    // 12500 - 2 = 12428. A shorter exposure therefore gives a larger register value.
    EXPECT_EQ(24930u - 12500u - 2u, Registers(*sim_, 0, 4, 4));
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 1, 0));
    EXPECT_EQ(24930u - 3u - 2u, Registers(*sim_, 0, 4, 4)) << "Exposure 1 us is 3 ticks (2.5 rounded up)";

    uint32_t dac[8] = {};
    ASSERT_EQ(SIM_OK, sim_->GetDacWords(0, dac));
    EXPECT_EQ(0x10001330u, dac[0]) << "built-in class-2 set, Gain 0";

    uint32_t lo = 0, hi = 0;
    ASSERT_EQ(KV_SUCCESS, KvGetParameterAttribute(camera, KV_PARAM_PERIOD, &lo, &hi));
    EXPECT_EQ(8734u, lo);
    EXPECT_EQ(50000u, hi);
    // The lower limit of Period depends on ExpMode: mode 1 doubles it, 2 * 8734 = 17468. A caller
    // has to read the limits again after changing the mode.
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXP_MODE, 1, 0));
    ASSERT_EQ(KV_SUCCESS, KvGetParameterAttribute(camera, KV_PARAM_PERIOD, &lo, &hi));
    EXPECT_EQ(17468u, lo);
    // Mode 0 is restored so that the overlap row below is computed under the same mode as the
    // timing above.
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXP_MODE, 0, 0));

    // Overlap row from the readout of 21725 ticks: MulDiv(12430, 1738, 21725) + 1 = 995.
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 5000, 0));
    // 12430 is the period less the exposure, 24930 - 12500. The product with 1738 divided by 21725
    // is 994.4, which MulDiv rounds to 994, and adding one gives 995.
    EXPECT_EQ(995u, Get(camera, KV_PARAM_OVERLAP_ROW));
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 3, 0));
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_PIX_GAIN, 2, 0));
    EXPECT_EQ(11u, Get(camera, KV_PARAM_MODE_INDEX));
    ASSERT_EQ(SIM_OK, sim_->GetDacWords(0, dac));
    // Code 76 appears in the word shifted left by two bits, 76 * 4 = 0x130, where Gain 0 had
    // 0x330.
    EXPECT_EQ(0x10001130u, dac[0]) << "Gain 3: 375 mV is code 76";
    EXPECT_EQ(0u, sim_->Register(0, 44)) << "PixGain 2 sends 0";
}

// Pins both the status of each refused value and the fact that a refusal writes no register. The
// write counter is read before the first case and compared after the last one.
TEST_F(CameraExports, RefusalsChangeNothingOnTheCamera)
{
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    const uint32_t before = WriteCount(*sim_, 0);
    // The status depends on the value as well as the id: the unknown ids 16 and -1 give an invalid
    // id with value 0 but an invalid value with 1. Exposure must stay below the Period of 10000,
    // and overlap rows end at 1727 for a height of 1728. The row mask takes an address, so two
    // zero halves are a null pointer.
    const struct {
        int32_t id;
        uint32_t value;
        KvStatus expected;
    } cases[] = {
        {KV_PARAM_EXPOSURE, 10000, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_EXPOSURE, 0, KV_ERROR_INVALID_VALUE},
        {16, 0, KV_ERROR_INVALID_ID},
        {-1, 0, KV_ERROR_INVALID_ID},
        {16, 1, KV_ERROR_INVALID_VALUE},
        {-1, 1, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_OVERLAP_ROW, 1728, KV_ERROR_INVALID_VALUE},
        {KV_PARAM_OVERLAP_ROW, 0, KV_ERROR_INVALID_ID},
        {KV_PARAM_ROW_MASK, 0, KV_ERROR_INVALID_ARG},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, KvSetParameter(camera, c.id, c.value, 0)) << "id " << c.id << " value " << c.value;
    EXPECT_EQ(before, WriteCount(*sim_, 0)) << WritesSince(*sim_, 0, before);
    // One below the Period is accepted, which fixes the limit exactly and shows that the handle
    // still works after the refusals.
    EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 9999, 0));
}

// Sends first an empty mask and then one with two rows, and reads back the row list the camera
// built from them. The empty mask is accepted like any other.
TEST_F(CameraExports, AllZeroRowMask)
{
    Machine();
    KvCameraHandle camera = Open(1285); // firmware 19: row masks supported
    ASSERT_NE(nullptr, camera);
    // The mask holds one byte per sensor row, so its length must match the camera's height of
    // 1728.
    std::vector<uint8_t> mask(1728, 0);
    // The pointer travels as two 32-bit halves. Widening it to 64 bits first keeps the shift by 32
    // defined in a 32-bit build, where the high half is then 0.
    const uint64_t address = reinterpret_cast<uintptr_t>(mask.data());
    const uint32_t before = WriteCount(*sim_, 5);
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_ROW_MASK, static_cast<uint32_t>(address),
                                         static_cast<uint32_t>(address >> 32)));
    // Registers 16 and 17 hold the number of rows less one, low byte first. With no rows, 0 - 1
    // wraps to 0xFFFF, hence 255 in both.
    EXPECT_EQ("104=1 12=0 13=0 16=255 17=255 ", WritesSince(*sim_, 5, before));
    uint16_t rows[4];
    uint32_t count = 99;
    ASSERT_EQ(SIM_OK, sim_->GetRowList(5, rows, 4, &count));
    EXPECT_EQ(0u, count);

    mask[5] = 1;
    mask[1727] = 1;
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_ROW_MASK, static_cast<uint32_t>(address),
                                         static_cast<uint32_t>(address >> 32)));
    ASSERT_EQ(SIM_OK, sim_->GetRowList(5, rows, 4, &count));
    ASSERT_EQ(2u, count);
    EXPECT_EQ(5, rows[0]);
    EXPECT_EQ(1727, rows[1]);
    // Two selected rows are stored as 2 - 1 = 1, the same rule that gave 0xFFFF for the empty
    // mask.
    EXPECT_EQ(1u, Registers(*sim_, 5, 16, 2));
}

TEST_F(CameraExports, Class1BiasWords)
{
    Machine();
    KvCameraHandle camera = Open(1283); // hardware revision 1: 3300 mV full scale
    ASSERT_NE(nullptr, camera);
    uint32_t dac[8] = {};
    // No parameter is set between the open and this read, so the words are those in place after
    // the open alone.
    ASSERT_EQ(SIM_OK, sim_->GetDacWords(3, dac));
    EXPECT_EQ(0x100013E0u, dac[0]);
    EXPECT_EQ(0x2D902324u, dac[1]);
}

// Takes one camera through three sessions. Closing writes the file and the next open reads it, so
// each step checks what survives the round trip and which input is ignored.
TEST_F(CameraExports, ConfigurationFileAcrossOpens)
{
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    Close(camera);
    // The whole text is compared, so the order of the elements, the indentation and the defaults
    // are all part of what is pinned here.
    EXPECT_EQ(AsStoredText("<Torvik-Configuration>\n"
                           "  <Exposure>5000</Exposure>\n"
                           "  <Period>10000</Period>\n"
                           "  <Gain>0</Gain>\n"
                           "  <RecordMode>1</RecordMode>\n"
                           "  <SyncInCfg>0</SyncInCfg>\n"
                           "  <ExpMode>0</ExpMode>\n"
                           "  <PixGain>0</PixGain>\n"
                           "  <ROIMode>0</ROIMode>\n"
                           "  <ROI-Y0>0</ROI-Y0>\n"
                           "  <ROI-Y1>1727</ROI-Y1>\n"
                           "  <TriggerInCfg>0</TriggerInCfg>\n"
                           "  <PostTriggerFrame>0</PostTriggerFrame>\n"
                           "</Torvik-Configuration>\n"),
              ReadFileText(ConfigPath(910001)));

    // The value is read after the first ">", and "<Exposure>" is searched before "<Period>".
    WriteFile(ConfigPath(910001), "<Torvik-Configuration>\r\n"
                                  "  <Period>100</Period><Exposure>50</Exposure>\r\n"
                                  "  <PostTriggerFrame>-1</PostTriggerFrame>\r\n"
                                  "  <RecordMode>0</RecordMode>\r\n"
                                  "</Torvik-Configuration>\r\n"
                                  "  <Gain>3</Gain>\r\n");
    camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    // The line holding both elements counts once, as Exposure, and its first ">" precedes the
    // Period text 100. Exposure thus becomes 100, the 50 is never used, and Period keeps its
    // default of 10000.
    EXPECT_EQ(100u, Get(camera, KV_PARAM_EXPOSURE));
    EXPECT_EQ(10000u, Get(camera, KV_PARAM_PERIOD));
    EXPECT_EQ(0xFFFFFFFFu, Get(camera, KV_PARAM_POST_TRIGGER_FRAME));
    // The file asked for RecordMode 0, but the open sets it to 1 whatever was stored.
    EXPECT_EQ(1u, Get(camera, KV_PARAM_RECORD_MODE));
    EXPECT_EQ(0u, Get(camera, KV_PARAM_GAIN)) << "lines after the root end tag are not read";
    Close(camera);
    // The second close rewrites the file from the session's values: the post-trigger count
    // 0xFFFFFFFF is printed as signed -1, and the misread Exposure of 100 is now stored under its
    // proper name.
    const std::string saved = ReadFileText(ConfigPath(910001));
    EXPECT_NE(std::string::npos, saved.find(AsStoredText("  <PostTriggerFrame>-1</PostTriggerFrame>\n"))) << saved;
    EXPECT_NE(std::string::npos, saved.find(AsStoredText("  <Exposure>100</Exposure>\n"))) << saved;

    // A declaration in front of the root element makes the whole file ignored.
    WriteFile(ConfigPath(910001), "<?xml version=\"1.0\"?>\r\n<Torvik-Configuration>\r\n"
                                  "  <Exposure>77</Exposure>\r\n</Torvik-Configuration>\r\n");
    camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    // Exposure is back at its default, neither the 77 of the ignored file nor the 100 of the
    // previous session: nothing is carried between sessions except through the file.
    EXPECT_EQ(5000u, Get(camera, KV_PARAM_EXPOSURE));
}

// Both cameras get the same file, so any difference after the open comes from the camera itself.
// The stored ROIMode 1 is kept with firmware 8 and falls back to 0 with firmware 7; RecordMode
// becomes 1 on both.
TEST_F(CameraExports, RecordModeAndRoiModeAfterOpen)
{
    Machine();
    const std::string file = "<Torvik-Configuration>\r\n  <RecordMode>0</RecordMode>\r\n  <ROIMode>1</ROIMode>\r\n"
                             "</Torvik-Configuration>\r\n";
    WriteFile(ConfigPath(910003), file);
    WriteFile(ConfigPath(910004), file);
    const struct {
        uint32_t key;
        uint32_t port;
        uint32_t roiMode;
    } cases[] = {{1283, 3, 0}, {1284, 4, 1}}; // firmware 7 and 8
    for (const auto& c : cases) {
        KvCameraHandle camera = Open(c.key);
        ASSERT_NE(nullptr, camera);
        EXPECT_EQ(1u, Get(camera, KV_PARAM_RECORD_MODE)) << c.key;
        EXPECT_EQ(c.roiMode, Get(camera, KV_PARAM_ROI_MODE)) << c.key;
        // The two values differ only in bit 0x80, which is set in row mask mode.
        EXPECT_EQ(c.roiMode == 1 ? 0xF0 : 0x70, sim_->Register(c.port, 1)) << c.key;
        uint32_t count = 0;
        // The buffer has room for 2048 rows, more than the 1024 of these sensors, so the list
        // cannot be cut short by its capacity.
        std::vector<uint16_t> rows(2048);
        ASSERT_EQ(SIM_OK, sim_->GetRowList(c.port, rows.data(), 2048, &count));
        EXPECT_EQ(c.roiMode == 1 ? 1024u : 0u, count) << "row mask mode sends every row at open";
    }
}

// Compares the exact sequence of register writes for each command. The counter is read again
// before each measured step, after any parameter has been set, so that the parameter's own writes
// stay out of the comparison.
TEST_F(CameraExports, StartStopTriggerReset)
{
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    // Registers 36 to 38 take the post-trigger count less one as three bytes, low byte first. 256
    // gives 255, 0, 0; 16777217 gives 2^24, whose low 24 bits are all 0; and a count of 0 is sent
    // as 0 instead of wrapping.
    const struct {
        uint32_t postTrigger;
        const char* sent;
    } cases[] = {
        {0, "36=0 37=0 38=0 "}, {1, "36=0 37=0 38=0 "}, {256, "36=255 37=0 38=0 "}, {16777217u, "36=0 37=0 38=0 "}};
    for (const auto& c : cases) {
        ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_POST_TRIGGER_FRAME, c.postTrigger, 0));
        const uint32_t before = WriteCount(*sim_, 0);
        ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_START));
        // Register 1 and then register 0 come last, after the timing and post-trigger registers
        // have been written.
        EXPECT_EQ(std::string("26=19 28=0 29=0 30=0 31=0 ") + c.sent + "1=112 0=0 ", WritesSince(*sim_, 0, before))
            << "PostTriggerFrame " << c.postTrigger;
    }
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_RECORD_MODE, 0, 0));
    uint32_t before = WriteCount(*sim_, 0);
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_START));
    // With RecordMode 0, register 1 gets 16 instead of 112, and the start ends with one more
    // write, 0=8.
    EXPECT_EQ("26=19 28=0 29=0 30=0 31=0 36=0 37=0 38=0 1=16 0=0 0=8 ", WritesSince(*sim_, 0, before));

    before = WriteCount(*sim_, 0);
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_STOP));
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_TRIGGER));
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_TRIGGER_IN_CFG, 3, 0));
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_TRIGGER));
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvSendCommand(camera, 4));
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvSendCommand(camera, -1));
    // One log covers all the calls since the counter was read, so it also shows that the refused
    // commands 4 and -1 reached no register.
    EXPECT_EQ("0=1 0=8 2=0 ", WritesSince(*sim_, 0, before)) << "TriggerInCfg 3: the trigger sends nothing";

    before = WriteCount(*sim_, 0);
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_RESET));
    EXPECT_EQ("254=1 254=0 84=3 85=8 86=255 87=8 88=129 89=15 90=0 91=0 92=1 93=0 116=8 ",
              WritesSince(*sim_, 0, before));
}

// The reset depends on the camera: class 1 gets only the 254 pulse, while variant 3 also gets a
// register table of its own. Both cameras are open at once, and each is checked through its own
// port.
TEST_F(CameraExports, ResetOfClass1AndOfVariant3)
{
    Machine();
    KvCameraHandle class1 = Open(1283);
    KvCameraHandle variant3 = Open(1282);
    ASSERT_TRUE(class1 && variant3);
    uint32_t before = WriteCount(*sim_, 3);
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(class1, KV_CMD_RESET));
    EXPECT_EQ("254=1 254=0 ", WritesSince(*sim_, 3, before));

    ASSERT_EQ(KV_SUCCESS, KvSendCommand(variant3, KV_CMD_RESET));
    // The entries belong to registers 84 to 95 in order. The test reads the register contents, not
    // the write log, so it does not fix the order in which they are sent.
    const uint8_t table[12] = {0, 100, 170, 190, 10, 160, 255, 2, 255, 255, 200, 200};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(table[i], sim_->Register(2, 84 + i)) << "register " << 84 + i;
}

TEST_F(CameraExports, InformationAndStatus)
{
    Machine();
    KvCameraHandle camera = Open(1282);
    ASSERT_NE(nullptr, camera);
    // The index is the item number. Item 0 is the key the camera was opened with, item 3 its
    // number, and items 6 and 7 its width and height.
    const int32_t expected[15] = {1282, 2, 2, 910002, 0x201, 5, 2288, 1728, 1, 0, 0, 3, 0, 32, 0};
    for (int32_t item = 0; item < 15; ++item) {
        // Starting both at -5 in each round shows that every call writes both outputs, even where
        // the answer is 0.
        int32_t value = -5, second = -5;
        ASSERT_EQ(KV_SUCCESS, KvGetCameraInfo(camera, item, &value, &second));
        EXPECT_EQ(expected[item], value) << "item " << item;
        EXPECT_EQ(0, second) << "item " << item;
    }
    int32_t value = -5, second = -5;
    // Item 15 is the first one past the end. The refused call leaves the first output alone but
    // still clears the second, so a caller must go by the status.
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvGetCameraInfo(camera, 15, &value, &second));
    EXPECT_EQ(-5, value);
    EXPECT_EQ(0, second);

    int32_t status = -1;
    // Only bit 0 of the status register counts: 0x41 has it set and gives 1, while 0x7E has bits 1
    // to 6 set but not bit 0 and gives 0.
    ASSERT_EQ(SIM_OK, sim_->SetStatusBits(2, 0x41));
    ASSERT_EQ(KV_SUCCESS, KvGetStatus(camera, &status));
    EXPECT_EQ(1, status);
    ASSERT_EQ(SIM_OK, sim_->SetStatusBits(2, 0x7E));
    ASSERT_EQ(KV_SUCCESS, KvGetStatus(camera, &status));
    EXPECT_EQ(0, status);
    // The call still succeeds here, so a caller cannot tell a silent camera from one that reports
    // 1. The variable held 0 before, which shows that the 1 was written by this call.
    ASSERT_EQ(SIM_OK, sim_->SetFaults(2, SIM_FAULT_NO_ANSWER));
    ASSERT_EQ(KV_SUCCESS, KvGetStatus(camera, &status));
    EXPECT_EQ(1, status) << "a camera that does not answer";
}

// The second argument selects reading (0) or writing (1). The read result is a mix of EEPROM bytes
// and live registers, and a write replaces the whole image.
TEST_F(CameraExports, EepromReadAndWrite)
{
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(SIM_OK, sim_->WriteRegister(0, 2, 5));
    ASSERT_EQ(SIM_OK, sim_->WriteRegister(0, 3, 0));
    // The block is larger than the 512-byte image and filled with 0xEE, so bytes the read leaves
    // alone can be recognised, such as the one at offset 504.
    uint8_t block[520];
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block, 0));
    uint8_t image[512];
    ASSERT_EQ(SIM_OK, sim_->GetEeprom(0, image));
    // Only the first 0xD4 (212) bytes are compared with the image, because the driver puts
    // registers 2 and 3 behind them as 16-bit words, low byte first.
    EXPECT_EQ(0, std::memcmp(block, image, 0xD4));
    EXPECT_EQ(5, block[0xD4] | block[0xD5] << 8) << "register 2";
    EXPECT_EQ(1, block[0xD6] | block[0xD7] << 8) << "register 3 reads 0: the word is 1";
    EXPECT_EQ(0xEE, block[504]);

    uint8_t small[10];
    std::memcpy(small, block, 10);
    // Five bytes are copied, so the terminating zero lands at offset 6. The write accepts the
    // marker in lower case.
    std::memcpy(small + 2, "vinf", 5);
    ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 1, small, 10));
    uint8_t expected[512] = {};
    std::memcpy(expected, small, 10);
    ASSERT_EQ(SIM_OK, sim_->GetEeprom(0, image));
    EXPECT_EQ(0, std::memcmp(expected, image, 512)) << "10 bytes, then 502 zeros";

    const uint32_t before = WriteCount(*sim_, 0);
    uint8_t big[600] = {};
    std::memcpy(big + 2, "VINF", 5);
    // The marker is valid here, so the size alone causes the refusal: 513 is one more than the
    // image holds.
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvReadWriteEEPROM(camera, 1, big, 513));
    // This overwrites the zero that ends the marker, which is enough for the write to fail
    // although the four letters are right.
    big[6] = 'X';
    EXPECT_EQ(KV_ERROR_DEVICE, KvReadWriteEEPROM(camera, 1, big, 512));
    EXPECT_EQ(before, WriteCount(*sim_, 0)) << "nothing sent";
    ASSERT_EQ(SIM_OK, sim_->SetFaults(0, SIM_FAULT_NO_ANSWER));
    EXPECT_EQ(KV_ERROR_DEVICE, KvReadWriteEEPROM(camera, 0, block, 504));
}

// An open handle survives the unload: it still takes parameters, and its close still saves them.
// The list of discovered cameras does not survive, so opening by key needs a new discovery.
TEST_F(CameraExports, CloseAfterUnloadDriver)
{
    Machine();
    KvCameraHandle camera = Open(1280);
    ASSERT_NE(nullptr, camera);
    ASSERT_EQ(KV_SUCCESS, KvUnloadDriver());
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 2, 0));
    Close(camera);
    EXPECT_NE(std::string::npos, ReadFileText(ConfigPath(910001)).find("<Gain>2</Gain>"));
    KvCameraHandle again = nullptr;
    EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(1280, &again)) << "the unload forgot the discovery";
}

// The faults are set only after discovery has succeeded, so that the key is known and the failure
// arises in the open itself. A key without a camera gives "not found", whether or not it lies in
// the range of the ports.
TEST_F(CameraExports, OpenFailures)
{
    Machine();
    KvCameraDescriptor cameras[8];
    ASSERT_EQ(6u, Discover(cameras, 8));
    KvCameraHandle camera = nullptr;
    EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(1281, &camera)) << "port 1 holds no camera";
    EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(777, &camera));
    ASSERT_EQ(SIM_OK, sim_->SetFaults(0, SIM_FAULT_INIT_FAILS));
    EXPECT_EQ(KV_ERROR_DEVICE, KvOpenCamera(1280, &camera));
    ASSERT_EQ(SIM_OK, sim_->SetFaults(0, SIM_FAULT_NULL_REFERENCE));
    EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(1280, &camera));
    EXPECT_EQ(nullptr, camera);
    EXPECT_EQ(0u, OpenCount(*sim_, 0)) << "a failed open leaves no port open";
    EXPECT_FALSE(OsFileExists(ConfigPath(910001).c_str())) << "no session was left";
}

TEST_F(CameraExports, SerialDllThatCannotBeLoaded)
{
    // The checks below need the test to hold no reference of its own to the library: it would
    // count as loaded, and Windows does not delete a DLL that is in use.
    Machine(false);
    KvCameraDescriptor cameras[8];
    ASSERT_EQ(6u, Discover(cameras, 8));
    EXPECT_FALSE(TestLibraryLoaded(folder_.PathOf(kBit))) << "discovery unloads every serial library";
    EXPECT_FALSE(TestLibraryLoaded(folder_.PathOf(kOther)));
    // Discovery released the library: replace it by a file that is no library.
    ASSERT_TRUE(folder_.Remove(kBit));
    ASSERT_TRUE(folder_.WriteText(kBit, "not a library any more"));
    KvCameraHandle camera = nullptr;
    // Key 1280 is still known from the discovery, so the open gets as far as loading the library
    // and fails with a device error, not with "not found".
    EXPECT_EQ(KV_ERROR_DEVICE, KvOpenCamera(1280, &camera));
    EXPECT_EQ(nullptr, camera);
    EXPECT_FALSE(TestLibraryLoaded(folder_.PathOf(kBit)));
}

} // namespace
} // namespace camera_exports
