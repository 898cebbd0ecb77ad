// A camera that misbehaves at open or in an open session: every camera export returns its
// documented code, nothing hangs without the way out the driver gives (the quit message of a
// busy wait, the bounded EEPROM poll), and the configuration file keeps its content whenever an
// open fails.
#include "FaultRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kGrabber[] = "clserflt.dll";

// What is done to the grabber between discovery and the open.
enum class Change { IniFaults, TextInsteadOfDll, NoEntryPoints, Deleted };

TEST(OpenFaults, FailedOpenReportsItsCodeAndKeepsTheConfigurationFile)
{
    struct Case {
        const char* what;
        Change change;
        const char* faults;
        KvStatus expected;
    } cases[] = {
        {"port fails to open", Change::IniFaults, "init_fails", KV_ERROR_DEVICE},
        {"port opens without a reference", Change::IniFaults, "null_reference", KV_ERROR_NOT_FOUND},
        {"DLL fails to load", Change::TextInsteadOfDll, "", KV_ERROR_DEVICE},
        {"DLL lacks the entry points", Change::NoEntryPoints, "", KV_ERROR_DEVICE},
        {"DLL is gone", Change::Deleted, "", KV_ERROR_DEVICE},
    };
    const uint32_t number = 931001;
    const std::string configuration = ConfigurationPath(number);
    for (const Case& c : cases) {
        SerialFolder folder;
        ASSERT_TRUE(folder.AddSimulatedGrabber(kGrabber, OneCameraIni("class2", number)));
        std::vector<KvCameraDescriptor> cameras = Discover(folder.Path());
        ASSERT_EQ(1u, cameras.size()) << c.what;

        switch (c.change) {
        case Change::IniFaults:
            ASSERT_TRUE(folder.AddSimulatedGrabber(kGrabber, OneCameraIni("class2", number,
                                                                          std::string("faults = ") + c.faults)));
            break;
        case Change::TextInsteadOfDll:
            ASSERT_TRUE(folder.ReplaceWithText(kGrabber, "no longer a DLL"));
            break;
        case Change::NoEntryPoints:
            ASSERT_TRUE(folder.CopyDll("cltest_noexports.dll", kGrabber));
            break;
        case Change::Deleted:
            ASSERT_TRUE(folder.Remove(kGrabber));
            break;
        }
        ASSERT_TRUE(WriteWholeFile(configuration, DistinctConfiguration()));
        KvCameraHandle camera = reinterpret_cast<KvCameraHandle>(0x1234);
        EXPECT_EQ(c.expected, KvOpenCamera(cameras[0].cameraKey, &camera)) << c.what;
        EXPECT_EQ(reinterpret_cast<KvCameraHandle>(0x1234), camera) << c.what << ": no handle on failure";
        EXPECT_EQ(DistinctConfiguration(), ReadFileText(configuration)) << c.what << ": configuration file changed";
        EXPECT_EQ(nullptr, GetModuleHandleA(kGrabber)) << c.what << ": the failed open left its DLL loaded";
    }
    DeleteFileA(configuration.c_str());
}

// An open session of the simulated camera in its own serial directory.
class Session {
public:
    Session(const char* cameraClass, uint32_t number, const std::string& portKeys = "")
    {
        EXPECT_TRUE(folder_.AddSimulatedGrabber(kGrabber, OneCameraIni(cameraClass, number, portKeys)));
        std::vector<KvCameraDescriptor> cameras = Discover(folder_.Path());
        if (cameras.size() != 1) {
            ADD_FAILURE() << "the simulated camera was not discovered";
            return;
        }
        EXPECT_EQ(KV_SUCCESS, KvOpenCamera(cameras[0].cameraKey, &camera_));
        EXPECT_TRUE(sim.Bind(kGrabber));
    }
    ~Session()
    {
        if (camera_ != nullptr)
            KvCloseCamera(camera_);
    }
    KvCameraHandle Handle() const { return camera_; }
    KvStatus Close()
    {
        KvStatus status = KvCloseCamera(camera_);
        camera_ = nullptr;
        return status;
    }
    SimInspection sim;

private:
    SerialFolder folder_;
    KvCameraHandle camera_ = nullptr;
};

TEST(SessionFaults, EveryExportOnAFaultyLine)
{
    // -1: the value is not looked at (noise decides it).
    struct Case {
        uint32_t fault;
        const char* name;
        int status;           // what KvGetStatus reports
        KvStatus eepromRead;  // KvReadWriteEEPROM, reading
        KvStatus eepromWrite; // KvReadWriteEEPROM, programming the block read before
    } cases[] = {
        {0, "none", 0, KV_SUCCESS, KV_SUCCESS},
        {SIM_FAULT_NO_ANSWER, "no_answer", 1, KV_ERROR_DEVICE, KV_ERROR_DEVICE},
        {SIM_FAULT_WRITE_TIMEOUT, "write_timeout", 1, KV_ERROR_DEVICE, KV_ERROR_DEVICE},
        {SIM_FAULT_READ_TIMEOUT, "read_timeout", 1, KV_ERROR_DEVICE, KV_ERROR_DEVICE},
        {SIM_FAULT_SHORT_ANSWER, "short_answer", 1, KV_ERROR_DEVICE, KV_ERROR_DEVICE},
        {SIM_FAULT_LONG_ANSWER, "long_answer", 0, KV_SUCCESS, KV_SUCCESS},
        {SIM_FAULT_WRONG_SIGNATURE, "wrong_signature", 0, KV_ERROR_DEVICE, KV_SUCCESS},
        {SIM_FAULT_GARBAGE_ANSWER, "garbage_answer", -1, KV_ERROR_DEVICE, -1},
    };
    const uint32_t number = 931002;
    const std::string configuration = ConfigurationPath(number);
    for (const Case& c : cases) {
        DeleteFileA(configuration.c_str());
        Session session("class2", number, "busy_polls = 2\n");
        KvCameraHandle camera = session.Handle();
        ASSERT_NE(nullptr, camera) << c.name;
        std::vector<uint8_t> block(512, 0);
        ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block.data(), 0)) << c.name;
        ASSERT_EQ(SIM_OK, session.sim.setFaults(0, c.fault)) << c.name;

        int32_t value = -1, second = -1;
        EXPECT_EQ(KV_SUCCESS, KvGetCameraInfo(camera, KV_INFO_CAMERA_NUMBER, &value, &second)) << c.name;
        EXPECT_EQ(static_cast<int32_t>(number), value) << c.name << ": from the session, not the line";
        uint32_t minimum = 0, maximum = 0;
        EXPECT_EQ(KV_SUCCESS, KvGetParameterAttribute(camera, KV_PARAM_EXPOSURE, &minimum, &maximum)) << c.name;
        // Settings and commands are fire-and-forget: a line that fails does not change their code.
        EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 1000, 0)) << c.name;
        EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 1, 0)) << c.name;
        uint32_t exposure = 0;
        EXPECT_EQ(KV_SUCCESS, KvGetParameter(camera, KV_PARAM_EXPOSURE, &exposure, nullptr)) << c.name;
        EXPECT_EQ(1000u, exposure) << c.name;
        for (int32_t command = KV_CMD_START; command <= KV_CMD_RESET; ++command)
            EXPECT_EQ(KV_SUCCESS, KvSendCommand(camera, command)) << c.name << ", command " << command;

        int32_t status = -1;
        EXPECT_EQ(KV_SUCCESS, KvGetStatus(camera, &status)) << c.name;
        if (c.status >= 0) {
            EXPECT_EQ(c.status, status) << c.name;
        }

        std::vector<uint8_t> readBack(512, 0xEE);
        EXPECT_EQ(c.eepromRead, KvReadWriteEEPROM(camera, 0, readBack.data(), 0)) << c.name;
        auto start = std::chrono::steady_clock::now();
        KvStatus written = KvReadWriteEEPROM(camera, 1, block.data(), 504);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.eepromWrite >= 0) {
            EXPECT_EQ(c.eepromWrite, written) << c.name;
        }
        EXPECT_LT(seconds, 5.0) << c.name << ": a line fault ends the EEPROM write at once";

        EXPECT_EQ(KV_SUCCESS, session.Close()) << c.name;
        std::string text = ReadFileText(configuration);
        EXPECT_NE(std::string::npos, text.find("<Exposure>1000</Exposure>")) << c.name << ": " << text;
    }
    DeleteFileA(configuration.c_str());
}

TEST(SessionFaults, BusyCameraIsWaitedForWithinBounds)
{
    const uint32_t number = 931003;
    Session session("class2", number);
    KvCameraHandle camera = session.Handle();
    ASSERT_NE(nullptr, camera);
    std::vector<uint8_t> block(512, 0);
    ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block.data(), 0));

    // A long but finite busy time is waited out.
    ASSERT_EQ(SIM_OK, session.sim.setBusyPolls(0, 300));
    SimCounters before{}, after{};
    ASSERT_EQ(SIM_OK, session.sim.getCounters(0, &before));
    EXPECT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 1, block.data(), 504));
    ASSERT_EQ(SIM_OK, session.sim.getCounters(0, &after));
    EXPECT_EQ(301u, after.statusPolls - before.statusPolls);

    // A camera that never gets ready gives the thread back after the poll's bound.
    ASSERT_EQ(SIM_OK, session.sim.setFaults(0, SIM_FAULT_BUSY_FOREVER));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KV_ERROR_DEVICE, KvReadWriteEEPROM(camera, 1, block.data(), 504));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("EEPROM write on a camera busy for ever: gave up after %.1f s\n", seconds);
    EXPECT_GE(seconds, 9.0);
    EXPECT_LT(seconds, 30.0);
    EXPECT_EQ(KV_SUCCESS, session.Close());
    DeleteFileA(ConfigurationPath(number).c_str());
}

// A calibration file with calibration lines for a class-1 camera, found through "ZORCOMMON".
class CalibrationLines {
public:
    explicit CalibrationLines(uint32_t cameraNumber)
    {
        folder_.MakeSubfolder("CameraFiles");
        char saved[MAX_PATH];
        DWORD n = GetEnvironmentVariableA("ZORCOMMON", saved, sizeof saved);
        hadValue_ = n > 0 && n < sizeof saved;
        if (hadValue_)
            saved_ = saved;
        SetEnvironmentVariableA("ZORCOMMON", folder_.Path().c_str());
        char name[64];
        std::snprintf(name, sizeof name, "CameraFiles\\vemto_tq_%08u.dat", cameraNumber);
        // Header, then one record of type 3: eight lines of 1280 bytes, all non-zero.
        std::string file("ZOR-CCF\0", 8);
        auto put32 = [&file](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                file.push_back(static_cast<char>(v >> (8 * i)));
        };
        put32(0x00010002);
        put32(0);
        const uint32_t lineSize = 1280, lines = 8;
        put32(3);
        put32(lineSize * lines);
        put32(lines);
        put32(lineSize);
        put32(8);
        file.append(12, '\xA5');
        file.append(lineSize * lines, '\x11');
        folder_.WriteText(name, "");
        WriteWholeFile(folder_.Path() + "\\" + name, file);
    }
    ~CalibrationLines() { SetEnvironmentVariableA("ZORCOMMON", hadValue_ ? saved_.c_str() : nullptr); }

private:
    TestFolder folder_;
    bool hadValue_ = false;
    std::string saved_;
};

TEST(SessionFaults, QuitMessageEndsTheWaitOfABlockLoad)
{
    const uint32_t number = 931004;
    CalibrationLines calibration(number);
    Session session("class1", number, "busy_polls = 1\n");
    KvCameraHandle camera = session.Handle();
    ASSERT_NE(nullptr, camera);
    int32_t hasFile = 0, second = 0;
    ASSERT_EQ(KV_SUCCESS, KvGetCameraInfo(camera, KV_INFO_CALIBRATION_FILE, &hasFile, &second));
    ASSERT_EQ(1, hasFile);

    // A gain change uploads the gain's calibration line and waits for the camera; this one stays
    // busy, and only the application's quit message ends the wait.
    ASSERT_EQ(SIM_OK, session.sim.setFaults(0, SIM_FAULT_BUSY_FOREVER));
    SimCounters before{}, after{};
    ASSERT_EQ(SIM_OK, session.sim.getCounters(0, &before));
    PostQuitMessage(7);
    EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 1, 0));
    ASSERT_EQ(SIM_OK, session.sim.getCounters(0, &after));
    EXPECT_EQ(before.commands + 1, after.commands) << "the block load was started";
    EXPECT_GE(after.statusPolls - before.statusPolls, 1u);
    MSG message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "the quit message stays queued";
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), message.message);
    EXPECT_EQ(7u, message.wParam);

    ASSERT_EQ(SIM_OK, session.sim.setFaults(0, 0));
    EXPECT_EQ(KV_SUCCESS, session.Close());
    DeleteFileA(ConfigurationPath(number).c_str());
}

} // namespace
