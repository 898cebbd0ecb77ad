// A camera session on the fake camera line, with a private system directory for its
// configuration file: the fixture of the native session tests.
#ifndef KV_CAMERA_RIG_H
#define KV_CAMERA_RIG_H

#include "CCamera.h"
#include "FakeCameraLine.h"

#include <gtest/gtest.h>

#include <string>

class CameraRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A descriptor as discovery makes it: class 1 is 1280 x 1024; class 2 is 1728 rows of 2320
    // pixels, 2288 for variant 3. The camera sits on port 0 of the fake line.
    static KvCameraDescriptor Descriptor(uint32_t sensorClass, uint32_t sensorVariant, uint32_t firmwareVersion,
                                         uint32_t cameraNumber = 4711);

    // The fake camera's block for the descriptor: signature, camera number, sensor type, and a
    // 20 MHz clock, 10 rows of overhead, 100 clocks per row, 8 clocks per tick.
    void PrepareInfo(const KvCameraDescriptor& d, uint16_t hardwareRevision = 0);

    // Opens camera_ on a new port bound to the fake line.
    KvStatus Open(const KvCameraDescriptor& d);
    // Prepares the block and opens; the open must succeed. The log is cleared afterwards.
    void OpenReady(uint32_t sensorClass, uint32_t sensorVariant, uint32_t firmwareVersion);

    std::string ConfigPath(uint32_t cameraNumber) const;
    void WriteConfig(uint32_t cameraNumber, const std::string& text) const;
    std::string ReadConfig(uint32_t cameraNumber) const;

    FakeCamera fake_[2];
    CCamera* camera_ = nullptr;
    std::string directory_;
};

#endif
