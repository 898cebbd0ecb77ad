// A camera that misbehaves at open or in an open session, in every tree: every camera export
// returns its documented code, nothing hangs without the way out the driver gives (the bounded
// EEPROM poll; under Windows also the quit message of a busy wait, QuitMessageWin32Test.cpp),
// and the configuration file keeps its content whenever an open fails.
#include "FaultRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What is done to the grabber between discovery and the open.
enum class Change { IniFaults, TextInsteadOfLibrary, NoEntryPoints, Deleted };

// Each case discovers a healthy grabber first and breaks it only afterwards, so the failure falls
// in KvOpenCamera, which gets a key that was good when discovery returned it. A failed ASSERT ends
// the whole test; a failed EXPECT lets the later cases run.
TEST(OpenFaults, FailedOpenReportsItsCodeAndKeepsTheConfigurationFile)
{
    // `faults` is read for IniFaults rows alone. A port that opens without a reference is the one
    // row that expects KV_ERROR_NOT_FOUND instead of KV_ERROR_DEVICE.
    struct Case {
        const char* what;
        Change change;
        const char* faults;
        KvStatus expected;
    } cases[] = {
        {"port fails to open", Change::IniFaults, "init_fails", KV_ERROR_DEVICE},
        {"port opens without a reference", Change::IniFaults, "null_reference", KV_ERROR_NOT_FOUND},
        {"library fails to load", Change::TextInsteadOfLibrary, "", KV_ERROR_DEVICE},
        {"library lacks the entry points", Change::NoEntryPoints, "", KV_ERROR_DEVICE},
        {"library is gone", Change::Deleted, "", KV_ERROR_DEVICE},
    };
    const uint32_t number = 931001;
    ConfigurationFolder configurations;
    const std::string configuration = configurations.PathOf(number);
    for (const Case& c : cases) {
        SerialFolder folder;
        ASSERT_TRUE(folder.AddSimulatedGrabber(kFaultGrabber, OneCameraIni("class2", number)));
        std::vector<KvCameraDescriptor> cameras = Discover(folder.Path());
        ASSERT_EQ(1u, cameras.size()) << c.what;

        switch (c.change) {
        case Change::IniFaults:
            // Same library name and camera number as before, so the key from discovery still fits;
            // only the port section gains a line, such as "faults = init_fails".
            ASSERT_TRUE(folder.AddSimulatedGrabber(
                kFaultGrabber, OneCameraIni("class2", number, std::string("faults = ") + c.faults)));
            break;
        case Change::TextInsteadOfLibrary:
            ASSERT_TRUE(folder.ReplaceWithText(kFaultGrabber, "no longer a library"));
            break;
        case Change::NoEntryPoints:
            ASSERT_TRUE(folder.CopyLibrary(LibraryFileName("cltest_noexports"), kFaultGrabber));
            break;
        case Change::Deleted: ASSERT_TRUE(folder.Remove(kFaultGrabber)); break;
        }
        // Written after discovery and anew for each case, so a difference found below can only
        // come from this open.
        ASSERT_TRUE(WriteFileText(configuration, DistinctConfiguration()));
        // A marker that is neither null nor a real handle: the check below notices a failed open
        // that clears the output as well as one that fills it.
        KvCameraHandle camera = reinterpret_cast<KvCameraHandle>(0x1234);
        EXPECT_EQ(c.expected, KvOpenCamera(cameras[0].cameraKey, &camera)) << c.what;
        EXPECT_EQ(reinterpret_cast<KvCameraHandle>(0x1234), camera) << c.what << ": no handle on failure";
        EXPECT_EQ(DistinctConfiguration(), ReadFileText(configuration)) << c.what << ": configuration file changed";
        EXPECT_FALSE(TestLibraryLoaded(folder.PathOf(kFaultGrabber)))
            << c.what << ": the failed open left its library loaded";
    }
}

// Each row opens its own session on a working line, switches one fault on, calls the exports in
// turn and closes with the fault still active. The rows differ only in the status, the EEPROM read
// and the EEPROM write; the other calls must succeed on every line.
TEST(SessionFaults, EveryExportOnAFaultyLine)
{
    // -1: the value is not looked at (noise decides it).
    struct Case {
        // 0 injects nothing: that row is the control, showing that the same calls succeed on a
        // working line.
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
    ConfigurationFolder configurations;
    const std::string configuration = configurations.PathOf(number);
    for (const Case& c : cases) {
        // A file left by the row before would already hold the exposure searched for at the end,
        // and would hide a close that saved nothing.
        std::remove(configuration.c_str()); // each case starts without the file
        Session session("class2", number, "busy_polls = 2\n");
        KvCameraHandle camera = session.Handle();
        ASSERT_NE(nullptr, camera) << c.name;
        std::vector<uint8_t> block(512, 0);
        // Read before the fault is set, so that the write further down programs the bytes block 0
        // already holds.
        ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block.data(), 0)) << c.name;
        ASSERT_EQ(SIM_OK, session.Sim().SetFaults(0, c.fault)) << c.name;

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
        // Relies on the command codes being consecutive from KV_CMD_START to KV_CMD_RESET; a
        // command numbered outside that range would not be covered.
        for (int32_t command = KV_CMD_START; command <= KV_CMD_RESET; ++command)
            EXPECT_EQ(KV_SUCCESS, KvSendCommand(camera, command)) << c.name << ", command " << command;

        // Starts at a value no row expects, so an output left unwritten cannot pass for 0 or 1.
        int32_t status = -1;
        EXPECT_EQ(KV_SUCCESS, KvGetStatus(camera, &status)) << c.name;
        if (c.status >= 0) {
            EXPECT_EQ(c.status, status) << c.name;
        }

        // A buffer of its own: a failed or garbled read must not spoil `block`, which is
        // programmed next.
        std::vector<uint8_t> readBack(512, 0xEE);
        EXPECT_EQ(c.eepromRead, KvReadWriteEEPROM(camera, 0, readBack.data(), 0)) << c.name;
        auto start = std::chrono::steady_clock::now();
        KvStatus written = KvReadWriteEEPROM(camera, 1, block.data(), 504);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.eepromWrite >= 0) {
            EXPECT_EQ(c.eepromWrite, written) << c.name;
        }
        // Well below the 9 seconds that BusyCameraIsWaitedForWithinBounds requires of the full
        // poll, so a write that waited out that bound on a dead line would fail here.
        EXPECT_LT(seconds, 5.0) << c.name << ": a line fault ends the EEPROM write at once";

        // Closed explicitly rather than by the destructor, to check the code and to have the
        // settings saved before the file is read. The exposure must arrive there even when the
        // line failed while it was set.
        EXPECT_EQ(KV_SUCCESS, session.Close()) << c.name;
        std::string text = ReadFileText(configuration);
        EXPECT_NE(std::string::npos, text.find("<Exposure>1000</Exposure>")) << c.name << ": " << text;
    }
}

// The first half counts polls, to show that a finite busy time is waited out exactly; the second
// measures time, to show that an endless one is given up.
TEST(SessionFaults, BusyCameraIsWaitedForWithinBounds)
{
    const uint32_t number = 931003;
    ConfigurationFolder configurations;
    Session session("class2", number);
    KvCameraHandle camera = session.Handle();
    ASSERT_NE(nullptr, camera);
    std::vector<uint8_t> block(512, 0);
    ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, block.data(), 0));

    // A long but finite busy time is waited out.
    ASSERT_EQ(SIM_OK, session.Sim().SetBusyPolls(0, 300));
    SimCounters before{}, after{};
    ASSERT_EQ(SIM_OK, session.Sim().GetCounters(0, &before));
    EXPECT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 1, block.data(), 504));
    ASSERT_EQ(SIM_OK, session.Sim().GetCounters(0, &after));
    // 300 polls answered busy and one that finds the camera ready; a counter at 5 before the write
    // would stand at 306 after it.
    EXPECT_EQ(301u, after.statusPolls - before.statusPolls);

    // A camera that never gets ready gives the thread back after the poll's bound.
    ASSERT_EQ(SIM_OK, session.Sim().SetFaults(0, SIM_FAULT_BUSY_FOREVER));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KV_ERROR_DEVICE, KvReadWriteEEPROM(camera, 1, block.data(), 504));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("EEPROM write on a camera busy for ever: gave up after %.1f s\n", seconds);
    // The lower bound rules out giving up at the first busy answers, which would return the same
    // error code; the upper one leaves room for a slow machine.
    EXPECT_GE(seconds, 9.0);
    EXPECT_LT(seconds, 30.0);
    // The camera is still busy for ever here, and closing must succeed all the same.
    EXPECT_EQ(KV_SUCCESS, session.Close());
}

} // namespace
