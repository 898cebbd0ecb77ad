// Long use on one process, in every tree: open/set/command/close cycles on the simulated cameras
// and many corrections, with the process's handles (Linux: file descriptors) and private memory
// sampled after a warm-up and at the end. Whatever a call takes (list entries, library
// references, files, allocations) must be given back, so neither may grow beyond noise.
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
    std::printf("%s: handles %llu -> %llu, private memory %.1f -> %.1f MiB\n", what,
                static_cast<unsigned long long>(before.handles), static_cast<unsigned long long>(after.handles),
                before.privateBytes / 1048576.0, after.privateBytes / 1048576.0);
}

constexpr uint64_t kHandleNoise = 4;
constexpr uint64_t kMemoryNoise = 2 * 1048576;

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

    for (int n = 0; n < 20; ++n) // warm-up: the loader, the heap and Wine's own caches settle
        cycle(n);
    const TestProcessFigures before = TestMeasureProcess();
    const int cycles = 1000;
    for (int n = 0; n < cycles; ++n)
        cycle(n);
    const TestProcessFigures after = TestMeasureProcess();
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
