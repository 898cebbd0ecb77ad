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

// Counts the process's open handles by asking about every handle value in turn: Wine answers
// GetProcessHandleCount with 0, so the count is taken the way that works everywhere.
DWORD CountHandles()
{
    DWORD count = 0, flags = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4)
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count;
    return count;
}

Sample Measure()
{
    Sample s{};
    s.handles = CountHandles();
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Private commit; Wine reports it as the page-file usage and leaves PrivateUsage 0.
    s.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    return s;
}

// The configuration files the cycles leave in the system directory, one per camera number.
void RemoveConfigurationFiles(const KvCameraDescriptor* cameras, uint32_t count)
{
    char directory[MAX_PATH] = {};
    GetSystemDirectoryA(directory, MAX_PATH);
    for (uint32_t i = 0; i < count; ++i) {
        char path[MAX_PATH + 16];
        std::snprintf(path, sizeof path, "%s\\%010u.xml", directory, cameras[i].cameraNumber);
        DeleteFileA(path);
    }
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

    // The simulated camera stays loaded for the run and its logs are cleared after every cycle:
    // what is measured is then the driver's own use. (Loading and freeing a DLL a thousand times
    // costs Wine's loader some memory of its own, and the camera's logs grow by design.)
    HMODULE simulator = LoadLibraryA((ExeDirectory() + "\\clsersim.dll").c_str());
    ASSERT_NE(nullptr, simulator);
    using SimResetFunction = int32_t (*)(uint32_t);
    auto simReset = reinterpret_cast<SimResetFunction>(reinterpret_cast<void*>(GetProcAddress(simulator, "SimReset")));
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
    Sample before = Measure();
    const int cycles = 1000;
    for (int n = 0; n < cycles; ++n)
        cycle(n);
    Sample after = Measure();
    Report("1000 open/set/command/close cycles", before, after);
    EXPECT_GT(before.handles, 0u) << "the handle count is not measured";
    EXPECT_GT(before.privateBytes, 0u) << "the private memory is not measured";
    EXPECT_LE(after.handles, before.handles + kHandleNoise);
    EXPECT_LE(after.privateBytes, before.privateBytes + kMemoryNoise);
    RemoveConfigurationFiles(cameras, count);

    // Every reference the driver took on the serial DLL was given back.
    FreeLibrary(simulator);
    EXPECT_EQ(nullptr, GetModuleHandleA("clsersim.dll"));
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
