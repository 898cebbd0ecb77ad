// Long use on one process, in every tree: open/set/command/close cycles on the simulated cameras
// and many corrections, with the process's handles (Linux: file descriptors) and private memory
// sampled after a warm-up and at the end. Whatever a call takes (list entries, library
// references, files, allocations) must be given back, so neither may grow beyond noise.
//
// In the native tree the driver is compiled into this program (not loaded as libkvcore.so), so
// that the soak can take the pauses the camera needs out of the open: they hold no resources, and
// slept they made 1,000 opens last minutes. The pauses are still asked for and counted here;
// kvcore_open_waits_test checks that the library really sleeps them.
#include "ConfigurationFolder.h"
#include "Kvcore.h"
#include "OsPlatform.h"
#include "TestFiles.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string SimulatedCameraPath()
{
    return TestProgramFolder() + kOsPathSeparator + LibraryFileName("clsersim");
}

void Report(const char* what, const TestProcessFigures& before, const TestProcessFigures& after)
{
    std::printf("%s: handles %llu -> %llu, private memory %.1f -> %.1f KiB\n", what,
                static_cast<unsigned long long>(before.handles), static_cast<unsigned long long>(after.handles),
                before.privateBytes / 1024.0, after.privateBytes / 1024.0);
}

// What may grow without a leak. A handle leaked per cycle, or a few hundred bytes per cycle,
// must stand out over the 1,000 cycles (and 10,002 corrections). Natively the memory figure is
// the heap's live bytes as the sanitizer counts them, which does not move without a leak: 64 KiB
// finds 64 bytes a cycle. Under Wine it is the private commit, which grows in whole pages as
// Wine's own heaps settle: 256 KiB finds 256 bytes a cycle.
constexpr uint64_t kHandleNoise = 4;
#if defined(KV_SOAK_DRIVER_COMPILED_IN)
constexpr uint64_t kMemoryNoise = 64 * 1024;
#else
constexpr uint64_t kMemoryNoise = 256 * 1024;
#endif

#if defined(KV_SOAK_DRIVER_COMPILED_IN)
// The driver's pauses, asked for but not slept, while the object lives.
class PausesCounted {
public:
    PausesCounted() { previous_ = OsReplaceSleep(Count); }
    ~PausesCounted() { OsReplaceSleep(previous_); }
    PausesCounted(const PausesCounted&) = delete;
    PausesCounted& operator=(const PausesCounted&) = delete;

    static uint64_t Milliseconds() { return asked_; }

private:
    static void Count(uint32_t milliseconds) { asked_ += milliseconds; }

    static inline uint64_t asked_ = 0;
    OsSleepFunction previous_ = nullptr;
};
#endif

TEST(Soak, OpenSetCommandCloseCycles)
{
    ConfigurationFolder configurations;
    KvCameraDescriptor cameras[4];
    uint32_t count = 4;
    ASSERT_EQ(KV_SUCCESS, KvEnumCameras(TestProgramFolder().c_str(), cameras, &count));
    ASSERT_GE(count, 1u) << "the simulated camera must sit beside the test";

    // The simulated camera stays loaded for the run and its logs are cleared after every cycle:
    // what is measured is then the driver's own use. (Loading and freeing a library a thousand
    // times costs Wine's loader some memory of its own, and the camera's logs grow by design.)
    void* simulator = OsLoadLibrary(SimulatedCameraPath().c_str());
    ASSERT_NE(nullptr, simulator);
    using SimResetFunction = int32_t (*)(uint32_t);
    auto simReset = reinterpret_cast<SimResetFunction>(OsFindSymbol(simulator, "SimReset"));
    ASSERT_NE(nullptr, simReset);

    auto cycle = [&](int n) {
        const KvCameraDescriptor& d = cameras[n % count];
        KvCameraHandle camera = nullptr;
        ASSERT_EQ(KV_SUCCESS, KvOpenCamera(d.cameraKey, &camera)) << "cycle " << n;
        EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_EXPOSURE, 100 + n % 500, 0));
        EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, n % 4, 0));
        EXPECT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_START));
        EXPECT_EQ(KV_SUCCESS, KvSendCommand(camera, KV_CMD_STOP));
        int32_t status = 0;
        EXPECT_EQ(KV_SUCCESS, KvGetStatus(camera, &status));
        ASSERT_EQ(KV_SUCCESS, KvCloseCamera(camera));
        simReset(0xFFFFFFFFu);
        // A failed open must give back as much as a good one: an unknown key.
        EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(0xFFFFFF, &camera));
    };

#if defined(KV_SOAK_DRIVER_COMPILED_IN)
    PausesCounted pauses;
#endif
    for (int n = 0; n < 20; ++n) // warm-up: the loader, the heap and Wine's own caches settle
        cycle(n);
    const TestProcessFigures before = TestMeasureProcess();
    const int cycles = 1000;
#if defined(KV_SOAK_DRIVER_COMPILED_IN)
    const uint64_t pausedBefore = PausesCounted::Milliseconds();
#endif
    for (int n = 0; n < cycles; ++n)
        cycle(n);
    const TestProcessFigures after = TestMeasureProcess();
#if defined(KV_SOAK_DRIVER_COMPILED_IN)
    // Each good open asks for its two pauses of 100 ms (the line settling after the baud rate, the
    // camera preparing its information block): the cycles really went through the open.
    EXPECT_GE(PausesCounted::Milliseconds() - pausedBefore, cycles * 200u);
#endif
    Report("1000 open/set/command/close cycles", before, after);
    EXPECT_GT(before.handles, 0u) << "the handle count is not measured";
    EXPECT_GT(before.privateBytes, 0u) << "the private memory is not measured";
    EXPECT_LE(after.handles, before.handles + kHandleNoise);
    EXPECT_LE(after.privateBytes, before.privateBytes + kMemoryNoise);

    // Every reference the driver took on the serial library was given back.
    OsFreeLibrary(simulator);
    EXPECT_FALSE(TestLibraryLoaded(SimulatedCameraPath()));
}

TEST(Soak, Corrections)
{
    // No calibration file for this camera number: the maps are made at the first offset stage.
    const uint32_t width = 512, height = 256;
    std::vector<uint8_t> raw((KV_REFERENCE_COLUMNS + width) * height, 60), out(width * height);
    auto correctMany = [&](int frames) {
        for (int variant = 1; variant <= 3; ++variant) {
            KvImageHandle image = nullptr;
            ASSERT_EQ(KV_SUCCESS, KvImageOpen(4000000000u, variant, &image));
            for (int n = 0; n < frames; ++n)
                ASSERT_EQ(KV_SUCCESS, KvImageCorrectData(image, raw.data(), out.data(), n % 3, n % 2, 10, 0, 0, width,
                                                         height, n % 8, n % 5 - 2))
                    << "variant " << variant << " frame " << n;
            ASSERT_EQ(KV_SUCCESS, KvImageClose(image));
        }
    };
    correctMany(10);
    const TestProcessFigures before = TestMeasureProcess();
    correctMany(3334); // 10,002 corrections
    const TestProcessFigures after = TestMeasureProcess();
    Report("10,002 corrections", before, after);
    EXPECT_LE(after.handles, before.handles + kHandleNoise);
    EXPECT_LE(after.privateBytes, before.privateBytes + kMemoryNoise);
}

} // namespace
