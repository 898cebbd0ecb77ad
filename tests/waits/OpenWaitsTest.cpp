// The pauses the camera needs are really slept by the driver library as shipped: 100 ms for the
// line to settle after the baud rate is set, and 100 ms for the camera to prepare its information
// block, at every port discovery probes and at every open. Faster tests (the soak) take these
// pauses out; this one keeps them, against the library itself.
#include "ConfigurationFolder.h"
#include "Kvcore.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(OpenWaits, DiscoveryAndOpenSleepTheCamerasPauses)
{
    ConfigurationFolder configurations;
    KvCameraDescriptor cameras[4];
    uint32_t count = 4;
    Clock::time_point start = Clock::now();
    ASSERT_EQ(KV_SUCCESS, KvEnumCameras(TestProgramFolder().c_str(), cameras, &count));
    const long long discovery = MillisecondsSince(start);
    ASSERT_GE(count, 1u) << "the simulated camera must sit beside the test";
    EXPECT_GE(discovery, 200LL * count) << "discovery of " << count << " camera(s)";

    KvCameraHandle camera = nullptr;
    start = Clock::now();
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(cameras[0].cameraKey, &camera));
    const long long open = MillisecondsSince(start);
    EXPECT_GE(open, 200LL);
    ASSERT_EQ(KV_SUCCESS, KvCloseCamera(camera));
}

} // namespace
