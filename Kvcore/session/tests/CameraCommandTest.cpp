// Commands, the class-1 gain refresh, information items, the status bit, the EEPROM transfer
// and the discovery probe, on the fake camera line.
#include "CameraRig.h"
#include "KvBiasDac.h"
#include "KvPortProbe.h"
#include "OsPlatform.h"

#include <chrono>
#include <cstring>
#include <string>

namespace {

using Writes = std::vector<FakeWrite>;

// Tests run against port 0 of the fake line, whose log of writes and blocks they compare exactly.
// The log therefore has to be cleared after any set-up call that may itself write to the camera.
class CommandTest : public CameraRig {
protected:
    FakeCamera& cam() { return fake_[0]; }
};

// Builds the full ordered write list of a start. The post-trigger count goes out low byte first in
// registers 36 to 38, so its top byte is dropped. The control byte precedes the start code in
// register 0, because the recording must begin with its settings in place.
Writes StartWrites(uint8_t control, uint32_t postTriggerMinusOne)
{
    return {{26, 19},
            {28, 0},
            {29, 0},
            {30, 0},
            {31, 0},
            {36, static_cast<uint8_t>(postTriggerMinusOne)},
            {37, static_cast<uint8_t>(postTriggerMinusOne >> 8)},
            {38, static_cast<uint8_t>(postTriggerMinusOne >> 16)},
            {1, control},
            {0, 0}};
}

TEST_F(CommandTest, StartSendsTheRecordingSetUp)
{
    OpenReady(2, 2, 12);
    const struct {
        uint32_t postTrigger;
        // The count sent is one less than the parameter, but 0 stays 0. Only 24 bits travel:
        // 16777217 - 1 is 0x1000000 and arrives as 0, and 0x12345678 arrives as 0x345677.
        uint32_t sent;
    } cases[] = {{0, 0}, {1, 0}, {256, 255}, {16777217u, 0}, {0x12345678u, 0x345677}};
    for (const auto& c : cases) {
        ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_POST_TRIGGER_FRAME, c.postTrigger, 0));
        cam().ClearLog();
        ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_START));
        // 0x70 is CTRL_RECORD together with CTRL_ALWAYS. Record mode 0 below drops the CTRL_RECORD
        // bits, leaving 0x10, and appends a trigger write after the start.
        EXPECT_EQ(StartWrites(0x70, c.sent), cam().writes)
            << "PostTriggerFrame " << c.postTrigger << ": " << cam().frames;
    }

    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_RECORD_MODE, 0, 0));
    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_START));
    Writes expected = StartWrites(0x10, 0x345677);
    expected.push_back({0, 8});
    EXPECT_EQ(expected, cam().writes) << "record mode 0 triggers at once";
}

TEST_F(CommandTest, StopTriggerAndUnknownIds)
{
    OpenReady(2, 2, 12);
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_STOP));
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_TRIGGER));
    EXPECT_EQ((Writes{{0, 1}, {0, 8}}), cam().writes);

    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_TRIGGER_IN_CFG, 3, 0));
    cam().ClearLog();
    // With TriggerInCfg 3 the software trigger still reports success but sends nothing. The log
    // was cleared after the parameter change, so a write seen here could come only from these
    // commands.
    EXPECT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_TRIGGER));
    EXPECT_EQ(KV_ERROR_INVALID_ID, camera_->SendCommand(4));
    EXPECT_EQ(KV_ERROR_INVALID_ID, camera_->SendCommand(-1));
    EXPECT_TRUE(cam().writes.empty()) << cam().frames;
}

// Class 1 gets only the two writes to register 254; class 2 also gets its sensor table again. The
// exact comparisons rely on OpenReady leaving no writes of the opening in the log.
TEST_F(CommandTest, ResetByClass)
{
    OpenReady(1, 1, 8);
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_RESET));
    EXPECT_EQ((Writes{{254, 1}, {254, 0}}), cam().writes);

    OpenReady(2, 2, 10); // old firmware: the left column of the sensor table
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_RESET));
    EXPECT_EQ("W254=1 W254=0 W84=3 W85=8 W86=255 W87=15 W88=3 W89=8 W90=0 W91=0 W92=3 W93=0 B4 W116=8 ", cam().frames);

    OpenReady(2, 3, 12); // variant 3 overrides registers 84..95
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_RESET));
    const uint8_t table[12] = {0, 100, 170, 190, 10, 160, 255, 2, 255, 255, 200, 200};
    EXPECT_EQ(0, std::memcmp(table, cam().registers + 84, 12));
    // Counts 2 reset writes, 10 table writes, the one to register 116 and 12 for the variant 3
    // values. Those come last, since they replace entries the common table has just written.
    EXPECT_EQ(2u + 10u + 1u + 12u, cam().writes.size());
}

// Follows two independent pieces of state through a class-1 session: the bias values last loaded
// into the DACs, and whether the calibration line of the current Gain has been sent. Each has its
// own trigger, so a refresh may do either one, both or neither.
TEST_F(CommandTest, Class1GainRefreshAndCalibrationUpload)
{
    OpenReady(1, 1, 8);
    // Stand in for a calibration file: line 2 x Gain is what the camera receives.
    for (int line = 0; line < 8; ++line)
        std::memset(camera_->m_calibLines[line], 0x10 + line, camera_->m_desc.width);
    camera_->m_calibEmpty = 0;

    // The DACs hold "V ref 3" 2200 mV since the open: a timing change reloads nothing, but the
    // pending line goes out once.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_EXPOSURE, 1000, 0));
    EXPECT_TRUE(cam().WritesTo(8).empty());
    ASSERT_EQ(2u, cam().blocks.size());
    // 1280 is 0x0500, sent as four bytes with the lowest first. The line's data follows as a block
    // of its own, and writes to registers 117 and 116 complete the transfer.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x05, 0, 0}), cam().blocks[0]) << "length word 1280";
    EXPECT_EQ(std::vector<uint8_t>(1280, 0x10), cam().blocks[1]);
    EXPECT_EQ((Writes{{117, 1}, {116, 2}}), Writes(cam().writes.end() - 2, cam().writes.end()));

    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_PERIOD, 5200, 0));
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_START));
    EXPECT_TRUE(cam().blocks.empty()) << "uploaded once until the next Gain";
    EXPECT_TRUE(cam().WritesTo(8).empty());

    // A Gain set reloads the DACs (row 2 is the same 2200 mV) and uploads line 4.
    ASSERT_EQ(KV_SUCCESS, camera_->SetParameter(KV_PARAM_GAIN, 2, 0));
    // 800 writes are 8 DAC channels of 100 register writes each. A Gain set reloads them even
    // though row 2 is unchanged.
    EXPECT_EQ(800u, cam().WritesTo(8).size());
    ASSERT_EQ(2u, cam().blocks.size());
    EXPECT_EQ(std::vector<uint8_t>(1280, 0x14), cam().blocks[1]);

    // A column with another row 2 value reloads on the next refresh alone.
    camera_->m_bias[2][2] = 1000;
    cam().ClearLog();
    ASSERT_EQ(KV_SUCCESS, camera_->SendCommand(KV_CMD_START));
    EXPECT_EQ(800u, cam().WritesTo(8).size());
    EXPECT_TRUE(cam().blocks.empty());
}

TEST_F(CommandTest, InformationItems)
{
    KvCameraDescriptor d = Descriptor(2, 3, 19, 123456);
    d.cameraKey = 1280; // port 0 of the fake line
    d.modelCode = 7;
    d.configCode = 0x1234;
    d.grabberTag = 5;
    PrepareInfo(d, 1);
    ASSERT_EQ(KV_SUCCESS, Open(d));
    const int32_t expected[15] = {1280, 2, 7, 123456, 0x1234, 5, 2288, 1728, 19, 0, 1, 3, 0, 32, 0};
    for (int32_t item = 0; item < 15; ++item) {
        // The -5 start values tell a result that was written from one left alone. An invalid item
        // keeps value as it was, yet second is set to 0 in either case.
        int32_t value = -5, second = -5;
        ASSERT_EQ(KV_SUCCESS, camera_->GetCameraInfo(item, &value, &second));
        EXPECT_EQ(expected[item], value) << "item " << item;
        EXPECT_EQ(0, second);
    }
    for (int32_t item : {15, -1}) {
        int32_t value = -5, second = -5;
        EXPECT_EQ(KV_ERROR_INVALID_ID, camera_->GetCameraInfo(item, &value, &second));
        EXPECT_EQ(-5, value);
        EXPECT_EQ(0, second);
    }

    const struct {
        uint32_t sensorClass, variant, firmware;
        // The pairs sit on both sides of the row mask limits, firmware 8 for class 1 and 19 for
        // class 2. Reference columns depend on variant 3 and not on the firmware.
        int32_t rowMask, referenceColumns;
    } cases[] = {{1, 1, 7, 0, 0}, {1, 1, 8, 1, 0}, {2, 2, 18, 0, 0}, {2, 2, 19, 1, 0}, {2, 3, 5, 0, 32}};
    for (const auto& c : cases) {
        // Replacing the descriptor of the open camera is enough, because these two items are
        // worked out from it at each call.
        camera_->m_desc = Descriptor(c.sensorClass, c.variant, c.firmware);
        int32_t value = -1, second = -1;
        camera_->GetCameraInfo(KV_INFO_ROW_MASK_SUPPORT, &value, &second);
        EXPECT_EQ(c.rowMask, value) << "class " << c.sensorClass << " firmware " << c.firmware;
        camera_->GetCameraInfo(KV_INFO_REFERENCE_COLUMNS, &value, &second);
        EXPECT_EQ(c.referenceColumns, value);
    }
}

// Only bit 0 counts: 0x41 has it set and gives 1, while 0xFE has every other bit set and gives 0.
// A silent camera gives 1 with KV_SUCCESS, so callers cannot tell it from a set bit by the return
// code.
TEST_F(CommandTest, StatusBit)
{
    OpenReady(2, 2, 12);
    int32_t status = -1;
    cam().status = 0x41;
    ASSERT_EQ(KV_SUCCESS, camera_->GetStatus(&status));
    EXPECT_EQ(1, status);
    cam().status = 0xFE;
    ASSERT_EQ(KV_SUCCESS, camera_->GetStatus(&status));
    EXPECT_EQ(0, status);
    cam().answers = false;
    ASSERT_EQ(KV_SUCCESS, camera_->GetStatus(&status));
    EXPECT_EQ(1, status) << "a camera that does not answer";
}

// A read returns the stored block with bytes 0xD4 to 0xD7 replaced by live values from registers 2
// and 3, each as a 16-bit number with its low byte first. The comparisons therefore skip these
// four bytes. The size argument does not limit a read: 0 still yields 504 bytes.
TEST_F(CommandTest, EepromRead)
{
    OpenReady(2, 2, 12);
    cam().registers[2] = 5;
    cam().registers[3] = 0;
    uint8_t block[520];
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(KV_SUCCESS, camera_->ReadWriteEEPROM(0, block, 0));
    EXPECT_EQ(0, std::memcmp(block, cam().info, 0xD4));
    EXPECT_EQ(5, block[0xD4] | block[0xD5] << 8);
    EXPECT_EQ(1, block[0xD6] | block[0xD7] << 8) << "version 0 reads as 1";
    EXPECT_EQ(0, std::memcmp(block + 0xD8, cam().info + 0xD8, 504 - 0xD8));
    EXPECT_EQ(0xEE, block[504]) << "a read hands out 504 bytes";

    cam().registers[3] = 42;
    // The information block stays readable while single registers do not. The read then succeeds
    // with the substitutes 0x80 and 1, and the 42 in register 3 shows that the version did not
    // come from there.
    cam().answersRegisters = false;
    ASSERT_EQ(KV_SUCCESS, camera_->ReadWriteEEPROM(0, block, 504));
    EXPECT_EQ(0x80, block[0xD4] | block[0xD5] << 8);
    EXPECT_EQ(1, block[0xD6] | block[0xD7] << 8);

    cam().answers = false;
    std::memset(block, 0xEE, sizeof block);
    EXPECT_EQ(KV_ERROR_DEVICE, camera_->ReadWriteEEPROM(0, block, 504));
    EXPECT_EQ(0xEE, block[0]) << "an unreadable block leaves the caller's buffer";
}

// A write needs the signature at offset 2, in either letter case and including its terminating
// zero, which is why 5 bytes are copied. Shorter input is padded with zeros to the full 512 bytes,
// so a 10-byte write also clears the rest of the EEPROM.
TEST_F(CommandTest, EepromWrite)
{
    OpenReady(2, 2, 12);
    uint8_t block[600];
    std::memset(block, 0xAB, sizeof block);
    std::memcpy(block + 2, "vinf", 5);
    cam().busyPerCommand = 3;
    ASSERT_EQ(KV_SUCCESS, camera_->ReadWriteEEPROM(1, block, 10));
    uint8_t image[512] = {};
    std::memcpy(image, block, 10);
    EXPECT_EQ(0, std::memcmp(image, cam().eeprom, 512)) << "10 bytes, then 502 zeros";
    ASSERT_EQ(3u, cam().blocks.size());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), cam().blocks[0]);
    // 512 is 0x0200, so the length word reads 0, 2, 0, 0 with the lowest byte first.
    EXPECT_EQ((std::vector<uint8_t>{0, 2, 0, 0}), cam().blocks[1]);
    EXPECT_EQ((Writes{{117, 1}, {116, 6}}), cam().writes);
    EXPECT_EQ(0, cam().busyPolls) << "polled until the camera was ready";

    cam().ClearLog();
    EXPECT_EQ(KV_ERROR_INVALID_ARG, camera_->ReadWriteEEPROM(1, block, 513));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, camera_->ReadWriteEEPROM(1, block, -1));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, camera_->ReadWriteEEPROM(1, nullptr, 10));
    // Offset 6 holds the terminator of the signature; overwriting it makes the block invalid
    // although the four letters still match. Sizes outside the range and a null buffer give
    // KV_ERROR_INVALID_ARG instead, and none of these calls may reach the camera.
    block[6] = 'X';
    EXPECT_EQ(KV_ERROR_DEVICE, camera_->ReadWriteEEPROM(1, block, 512)) << "no signature";
    block[6] = 0;
    EXPECT_TRUE(cam().blocks.empty());
    EXPECT_TRUE(cam().writes.empty());

    cam().answers = false;
    EXPECT_EQ(KV_ERROR_DEVICE, camera_->ReadWriteEEPROM(1, block, 512)) << "the status poll fails";
}

// The wait for a busy camera is bounded, and this test spends at least ten real seconds in it. The
// steady clock keeps the measurement independent of changes to the system time.
TEST_F(CommandTest, EepromWriteGivesUpOnACameraBusyForever)
{
    OpenReady(2, 2, 12);
    uint8_t block[512] = {};
    std::memcpy(block + 2, "VINF", 5);
    cam().busyForever = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KV_ERROR_DEVICE, camera_->ReadWriteEEPROM(1, block, 512));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(10));
    EXPECT_LT(waited, std::chrono::seconds(60));
}

// The library name and port determine key and tag: "CLSERBIT" gives 1280 + 2 in spite of its upper
// case, "clsercor" gives 256 + 1, and an unknown name gives the bare port with tag 0. Sensor type
// 3 is class 2, where revision 0 means variant 2 and revision 1 variant 3. Type 5 is class 1 with
// variant 1, even at revision 7.
TEST_F(CommandTest, ProbeDescribesTheCamera)
{
    const struct {
        const char* dll;
        uint32_t port;
        uint16_t sensorType, revision;
        uint8_t version;
        bool answersRegisters;
        uint32_t key, tag, sensorClass, variant, width, height, firmware;
    } cases[] = {
        {"CLSERBIT", 2, 3, 0, 12, true, 1282, 5, 2, 2, 2320, 1728, 12},
        {"clserxyz", 0, 3, 1, 0, true, 0, 0, 2, 3, 2288, 1728, 1},
        {"clsercor", 1, 5, 7, 9, false, 257, 1, 1, 1, 1280, 1024, 1},
    };
    for (const auto& c : cases) {
        fake_[0] = FakeCamera();
        fake_[0].SetInfo(0xA1B2C3D4u, c.sensorType, c.revision);
        fake_[0].info[12] = 0x9C;
        fake_[0].SetInfoWord(0x12, 0xBEEF);
        // Version 0 is reported as firmware 1, and so is a register that does not answer: the last
        // case stores 9 but expects 1.
        fake_[0].registers[3] = c.version;
        fake_[0].answersRegisters = c.answersRegisters;
        CCLPort port;
        FakeBind(port, fake_, 1);
        hSerRef ref = nullptr;
        ASSERT_EQ(0, port.clSerialInit(0, &ref));
        KvCameraDescriptor d;
        // Filling the descriptor with 0xFF exposes any field the probe fails to set, including the
        // zero isOpen and the empty port identifier.
        std::memset(&d, 0xFF, sizeof d);
        // The library's file name in the platform's form ("CLSERBIT.dll", "libCLSERBIT.so").
        const std::string dll = std::string(kOsLibraryPrefix) + c.dll + kOsLibrarySuffix;
        ASSERT_EQ(0, ProbePort(port, ref, c.port, dll.c_str(), &d)) << dll;
        EXPECT_EQ(180u, d.structSize);
        EXPECT_EQ(0u, d.isOpen);
        EXPECT_EQ(c.key, d.cameraKey) << dll;
        EXPECT_EQ(c.tag, d.grabberTag);
        EXPECT_EQ(c.sensorClass, d.sensorClass);
        EXPECT_EQ(c.variant, d.sensorVariant);
        EXPECT_EQ(0x9Cu, d.modelCode);
        EXPECT_EQ(0xA1B2C3D4u, d.cameraNumber);
        EXPECT_EQ(0xBEEFu, d.configCode);
        EXPECT_EQ(c.width, d.width);
        EXPECT_EQ(c.height, d.height);
        EXPECT_EQ(c.firmware, d.firmwareVersion);
        EXPECT_EQ(c.sensorClass == 1 ? 1u : 0u, d.class1Flag);
        EXPECT_STREQ(c.port == 0 ? "fake port" : "", d.portIdentifier) << "the fake names port 0 only";
    }

    fake_[0] = FakeCamera(); // no camera: no signature
    CCLPort port;
    FakeBind(port, fake_, 1);
    hSerRef ref = nullptr;
    ASSERT_EQ(0, port.clSerialInit(0, &ref));
    KvCameraDescriptor d;
    // A fresh fake without SetInfo carries no signature, so the port opens but the probe reports
    // CL_PORT_FAILED.
    EXPECT_EQ(CL_PORT_FAILED, ProbePort(port, ref, 0, "clserbit.dll", &d));
}

} // namespace
