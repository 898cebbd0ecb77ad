// A runtime may call the library from several threads at once (a GenTL producer's acquisition
// beside its application's feature tree): register reads and writes on two threads, on one
// connection and on two, all succeed and leave the settings one of the threads wrote. Run in the
// ThreadSanitizer tree, where a call that reaches the sessions without the library's lock shows.
#include "ClProtocol.h"
#include "GcFeatureMap.h"
#include "GcTestRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr int kRounds = 200;

CLINT32 GcRead(GcLibrary& library, GcSerialLine& line, uint32_t cookie, const char* feature, uint32_t* value)
{
    uint8_t bytes[4] = {};
    const CLINT32 status =
        library.ReadRegister(&line, cookie, GcFindFeature(feature)->address, reinterpret_cast<CLINT8*>(bytes), 4, 1000);
    *value = ClGetLe32(bytes);
    return status;
}

TEST(GcThreads, RegisterReadsAndWritesFromTwoThreads)
{
    GcRig rig;
    ASSERT_TRUE(rig.Ready());
    GcLibrary& library = rig.Library();
    GcSerialLine line(rig.SimModule(), GC_PORT_CLASS2);
    GcSerialLine other(rig.SimModule(), GC_PORT_CLASS1);
    const uint32_t cookie = rig.Connect(line);
    const uint32_t otherCookie = rig.Connect(other);
    ASSERT_NE(0u, cookie);
    ASSERT_NE(0u, otherCookie);

    std::atomic<int> failures{0};
    // The writer: the gain step and the exposure of the shared connection, the region of the
    // other one.
    std::thread writer([&] {
        for (int i = 0; i < kRounds; ++i) {
            failures += GcWriteFeature(library, line, cookie, "GainStep", static_cast<uint32_t>(i % 4)) != 0;
            failures += GcWriteFeature(library, line, cookie, "ExposureTimeUs", 1000u + static_cast<uint32_t>(i)) != 0;
            failures +=
                GcWriteFeature(library, other, otherCookie, "Height", 100u + static_cast<uint32_t>(i % 50)) != 0;
        }
    });
    // The reader: values and limits of the shared connection, a status read over the line, the
    // other connection's region.
    int readFailures = 0;
    for (int i = 0; i < kRounds; ++i) {
        uint32_t value = 0;
        for (const char* feature : {"GainStep", "ExposureTimeUs", "CameraStatus", "Height"})
            readFailures += GcRead(library, line, cookie, feature, &value) != 0;
        // The whole class-1 sensor until the writer's first region, then one of the writer's.
        readFailures += GcRead(library, other, otherCookie, "Height", &value) != 0 ||
                        (value != 1024 && (value < 100 || value >= 150));
        uint8_t bytes[4] = {};
        readFailures += library.ReadRegister(&line, cookie, GcFindFeature("ExposureTimeUs")->address + GC_MAX_OFFSET,
                                             reinterpret_cast<CLINT8*>(bytes), 4, 1000) != 0;
    }
    writer.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, readFailures);
    uint32_t gain = 0;
    uint32_t exposure = 0;
    EXPECT_EQ(0, GcRead(library, line, cookie, "GainStep", &gain));
    EXPECT_EQ(0, GcRead(library, line, cookie, "ExposureTimeUs", &exposure));
    EXPECT_EQ(static_cast<uint32_t>((kRounds - 1) % 4), gain);
    EXPECT_EQ(1000u + kRounds - 1, exposure);
    EXPECT_EQ(CL_ERR_NO_ERR, library.Disconnect(cookie));
    EXPECT_EQ(CL_ERR_NO_ERR, library.Disconnect(otherCookie));
}

} // namespace
