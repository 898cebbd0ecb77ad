// The camera exports against a simulated camera whose serial line takes its real time: at
// 9600 baud, at 115200 baud and at the driver's preferred rate, with replies that arrive late and
// in pieces. Discovery, open, a parameter, a command, the configuration file and the EEPROM,
// each with what the user gets where the protocol's fixed time-outs do not hold. The times are
// printed for the documentation, never asserted.
#include "CameraExportsFixture.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace camera_exports {
namespace {

struct LineRate {
    const char* name;
    uint32_t preferred;   // KV_SYSPARAM_BAUD_RATE; 0: left as the driver starts
    uint32_t mask;        // the camera's supported baud-rate codes
    uint32_t code;        // the rate the port runs at after discovery and open
    KvStatus eepromWrite; // what writing the whole EEPROM image returns at this rate
};

const LineRate kRates[] = {
    {"9600", KV_BAUD_9600, 0x01, 1, KV_ERROR_DEVICE},
    {"115200", KV_BAUD_115200, 0x1F, 16, KV_SUCCESS},
    {"preferred", 0, 0x1F, 8, KV_SUCCESS},
};

// Two cameras behind "clserbit" (keys 1280 and 1281) on a timed line: replies start 2 ms (or
// `latencyMs`) after their frame and come in pieces of 64 bytes with 1 ms between them, as through a grabber that
// hands its receive buffer on in blocks.
std::string TimedIni(uint32_t mask, uint32_t latencyMs = 2)
{
    const std::string rates = "baud_rates = " + std::to_string(mask) + "\n";
    return "[device]\n"
           "ports = 2\n"
           "wire_timing = on\n"
           "reply_latency_ms = " +
           std::to_string(latencyMs) +
           "\n"
           "reply_chunk_bytes = 64\n"
           "reply_chunk_gap_ms = 1\n"
           "[port0]\n"
           "camera = class2\n"
           "camera_number = 910001\n" +
           rates + "[port1]\ncamera = class1\ncamera_number = 910004\n" + rates;
}

class CameraExportsTimed : public CameraExports, public ::testing::WithParamInterface<LineRate> {
protected:
    void SetUp() override
    {
        if (GetParam().preferred != 0) {
            ASSERT_EQ(KV_SUCCESS, KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, GetParam().preferred));
        }
    }

    void TearDown() override
    {
        CameraExports::TearDown();
        KvSetSystemParameter(KV_SYSPARAM_BAUD_RATE, KV_BAUD_57600);
    }

    // The serial directory holds the timed copy only; the test keeps it loaded.
    void TimedMachine(uint32_t latencyMs = 2)
    {
        ASSERT_TRUE(folder_.CopyLibrary(kSimulatedCamera, kBit));
        ASSERT_TRUE(folder_.WriteText(SimConfigurationFileName(kBit), TimedIni(GetParam().mask, latencyMs)));
        HoldBitCopy();
    }

    uint32_t Baud(uint32_t port) const
    {
        uint32_t code = 0;
        EXPECT_EQ(SIM_OK, sim_->GetBaudRate(port, &code));
        return code;
    }

    // For docs/performance.md: how long a step took at this rate.
    void Report(const char* step, std::chrono::steady_clock::time_point start) const
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ wire time ] %-9s %-28s %6lld ms\n", GetParam().name, step, static_cast<long long>(ms));
    }
};

using Clock = std::chrono::steady_clock;

TEST_P(CameraExportsTimed, DiscoveryFindsBothCameras)
{
    TimedMachine();
    KvCameraDescriptor cameras[4];
    std::memset(cameras, 0xFF, sizeof cameras);
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(2u, Discover(cameras, 4));
    Report("discovery (2 cameras)", start);
    EXPECT_EQ(910001u, cameras[0].cameraNumber);
    EXPECT_EQ(2320u, cameras[0].width);
    EXPECT_EQ(20u, cameras[0].firmwareVersion);
    EXPECT_EQ(910004u, cameras[1].cameraNumber);
    EXPECT_EQ(1u, cameras[1].class1Flag);
    EXPECT_EQ(GetParam().code, Baud(0));
    EXPECT_EQ(GetParam().code, Baud(1));
}

TEST_P(CameraExportsTimed, OpenParameterCommandEepromAndConfigurationFile)
{
    TimedMachine();
    KvCameraDescriptor cameras[4];
    ASSERT_EQ(2u, Discover(cameras, 4));
    Clock::time_point start = Clock::now();
    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(1280, &camera));
    Report("open (class 2)", start);
    open_.push_back(camera);
    EXPECT_EQ(GetParam().code, Baud(0));
    // 20 MHz, 8 clocks per tick: Period 10000 us is 24930 ticks, Exposure 1 us is 3.
    EXPECT_EQ(24927u, Registers(*sim_, 0, 40, 4));

    start = Clock::now();
    ASSERT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 1, 0));
    Report("parameter set (Exposure)", start);
    EXPECT_EQ(24930u - 3u - 2u, Registers(*sim_, 0, 4, 4));

    const uint32_t before = WriteCount(*sim_, 0);
    start = Clock::now();
    ASSERT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_START));
    Report("command (Start)", start);
    EXPECT_NE(std::string::npos, WritesSince(*sim_, 0, before).find("1=112 0=0 "));

    uint8_t block[512];
    std::memset(block, 0xEE, sizeof block);
    start = Clock::now();
    ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block, 0));
    Report("EEPROM read", start);
    uint8_t image[512];
    ASSERT_EQ(SIM_OK, sim_->GetEeprom(0, image));
    EXPECT_EQ(0, std::memcmp(block, image, 0xD4));

    // The image back with one byte changed in its spare area: 1 042 characters in one frame
    // against the frame's 500 ms time-out, so below 38400 baud the frame is cut, the camera
    // never starts programming and keeps its image whole.
    std::memcpy(block, image, sizeof block);
    block[500] = 0x5A;
    start = Clock::now();
    EXPECT_EQ(GetParam().eepromWrite, KvReadWriteEEPROM(camera, 1, block, 512));
    Report("EEPROM write", start);
    uint8_t after[512];
    ASSERT_EQ(SIM_OK, sim_->GetEeprom(0, after));
    EXPECT_EQ(0, std::memcmp(GetParam().eepromWrite == KV_SUCCESS ? block : image, after, 512));

    start = Clock::now();
    Close(camera);
    Report("close", start);
    const std::string saved = ReadFileText(ConfigPath(910001));
    EXPECT_NE(std::string::npos, saved.find(AsStoredText("  <Exposure>1</Exposure>\n"))) << saved;
}

std::string RateName(const ::testing::TestParamInfo<LineRate>& info)
{
    return std::string("at_") + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(AtEachRate, CameraExportsTimed, ::testing::ValuesIn(kRates), RateName);

// Faults on the timed line, at one rate: what the user gets, how long it takes, and the
// configuration file written whole at the close.
class CameraExportsTimedFaults : public CameraExportsTimed {};

TEST_P(CameraExportsTimedFaults, LineFaultsGiveTheirStatusWithinTheTimeOuts)
{
    TimedMachine();
    KvCameraDescriptor cameras[4];
    ASSERT_EQ(2u, Discover(cameras, 4));
    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(1280, &camera));
    open_.push_back(camera);
    // Register writes expect no answer, so a parameter is taken whatever the line does; a status
    // read that gets no answer reports "busy" (1); the information block needs every byte.
    const int32_t kAny = -2;
    const struct {
        const char* name;
        uint32_t fault;
        int32_t status;  // what KvGetStatus reports (kAny: whatever the noise says)
        KvStatus eeprom; // KvReadWriteEEPROM, reading
    } cases[] = {
        {"none", 0, 0, KV_SUCCESS},
        {"no_answer", SIM_FAULT_NO_ANSWER, 1, KV_ERROR_DEVICE},
        {"short_answer", SIM_FAULT_SHORT_ANSWER, 1, KV_ERROR_DEVICE},
        {"garbage_answer", SIM_FAULT_GARBAGE_ANSWER, kAny, KV_ERROR_DEVICE},
        {"write_timeout", SIM_FAULT_WRITE_TIMEOUT, 1, KV_ERROR_DEVICE},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SIM_OK, sim_->SetFaults(0, c.fault));
        const Clock::time_point start = Clock::now();
        int32_t status = -5;
        EXPECT_EQ(KV_SUCCESS, KvGetStatus(camera, &status)) << c.name;
        if (c.status != kAny) {
            EXPECT_EQ(c.status, status) << c.name;
        }
        EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 7, 0)) << c.name;
        uint8_t block[512];
        EXPECT_EQ(c.eeprom, KvReadWriteEEPROM(camera, 0, block, 0)) << c.name;
        Report(c.name, start);
    }
    // The line is sound again: what the faults left on it is flushed, nothing is taken for a reply.
    ASSERT_EQ(SIM_OK, sim_->SetFaults(0, 0));
    uint8_t block[512];
    EXPECT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block, 0));
    int32_t status = -5;
    EXPECT_EQ(KV_SUCCESS, KvGetStatus(camera, &status));
    EXPECT_EQ(0, status);
    Close(camera);
    const std::string saved = ReadFileText(ConfigPath(910001));
    EXPECT_EQ(0u, saved.find(AsStoredText("<Torvik-Configuration>\n"))) << saved;
    EXPECT_NE(std::string::npos, saved.find(AsStoredText("  <Exposure>7</Exposure>\n"))) << saved;
}

TEST_P(CameraExportsTimedFaults, CameraThatAnswersLate)
{
    // 150 ms before every reply: the information block (100 ms pause, then a 1000 ms read) still
    // comes whole, the firmware register (a 100 ms read) does not, and the driver's rule for a
    // register that reads 0 gives version 1. The open, whose reads all allow for it, succeeds.
    TimedMachine(150);
    KvCameraDescriptor cameras[4];
    const Clock::time_point start = Clock::now();
    ASSERT_EQ(2u, Discover(cameras, 4));
    Report("late: discovery", start);
    EXPECT_EQ(910001u, cameras[0].cameraNumber);
    EXPECT_EQ(1u, cameras[0].firmwareVersion) << "the late answer is not waited for";
    const Clock::time_point opened = Clock::now();
    KvCameraHandle camera = nullptr;
    EXPECT_EQ(KV_SUCCESS, KvOpenCamera(1280, &camera));
    Report("late: open", opened);
    if (camera != nullptr)
        open_.push_back(camera);
}

const LineRate kOneRate[] = {kRates[1]};
INSTANTIATE_TEST_SUITE_P(AtOneRate, CameraExportsTimedFaults, ::testing::ValuesIn(kOneRate), RateName);

} // namespace
} // namespace camera_exports
