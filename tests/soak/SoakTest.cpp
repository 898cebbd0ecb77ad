// Long use on one process: open/set/command/close cycles on the simulated cameras and many
// corrections, with the process's handle count and private memory sampled after a warm-up and
// at the end. Whatever a call takes (list entries, DLL references, files, allocations) must be
// given back, so neither may grow beyond noise.
#include "Kvcore.h"

#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Sample {
    DWORD handles;
    SIZE_T privateBytes;
};

Sample Measure()
{
    Sample s{};
    GetProcessHandleCount(GetCurrentProcess(), &s.handles);
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    s.privateBytes = counters.PrivateUsage;
    return s;
}

std::string ExeDirectory()
{
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, n);
    return text.substr(0, text.find_last_of('\\'));
}

void Report(const char* what, const Sample& before, const Sample& after)
{
    std::printf("%s: handles %lu -> %lu, private memory %.1f -> %.1f MiB\n", what, before.handles, after.handles,
                before.privateBytes / 1048576.0, after.privateBytes / 1048576.0);
}

constexpr DWORD kHandleNoise = 4;
constexpr SIZE_T kMemoryNoise = 2 * 1048576;

TEST(Soak, OpenSetCommandCloseCycles)
{
    KvCameraDescriptor cameras[4];
    uint32_t count = 4;
    ASSERT_EQ(KV_SUCCESS, KvEnumCameras(ExeDirectory().c_str(), cameras, &count));
    ASSERT_GE(count, 1u) << "the simulated camera must sit beside the test";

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
        // A failed open must give back as much as a good one: an unknown key.
        EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(0xFFFFFF, &camera));
    };

    for (int n = 0; n < 20; ++n) // warm-up: the loader, the heap and Wine's own caches settle
        cycle(n);
    Sample before = Measure();
    const int cycles = 1000;
    for (int n = 0; n < cycles; ++n)
        cycle(n);
    Sample after = Measure();
    Report("1000 open/set/command/close cycles", before, after);
    EXPECT_LE(after.handles, before.handles + kHandleNoise);
    EXPECT_LE(after.privateBytes, before.privateBytes + kMemoryNoise);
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
    Sample before = Measure();
    correctMany(3334); // 10,002 corrections
    Sample after = Measure();
    Report("10,002 corrections", before, after);
    EXPECT_LE(after.handles, before.handles + kHandleNoise);
    EXPECT_LE(after.privateBytes, before.privateBytes + kMemoryNoise);
}

} // namespace
