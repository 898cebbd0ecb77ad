// The non-destructive part of the export-level tests on whatever cameras a real frame grabber
// shows: KV_TEST_SERIAL_DIR names the folder of its serial library. Without it every case is
// skipped with the reason (the simulated camera's tests cover the driver then). Nothing here
// writes an EEPROM or a value the camera does not hold already; the cameras' own configuration
// files are left alone (the driver keeps those of this run in a folder of the test's own), so the
// cameras are opened with their class defaults. Commands, EEPROM programming, refusals and faults
// change a camera: they run on the simulated camera only (kvcore_camera_exports_test,
// kvcore_fault_test).
#include "ConfigurationFolder.h"
#include "Kvcore.h"
#include "OsPlatform.h"
#include "TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

class RealGrabber : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestGetEnvironment("KV_TEST_SERIAL_DIR", &m_directory) || m_directory.empty())
            GTEST_SKIP() << "KV_TEST_SERIAL_DIR is not set: no grabber on the desk";
        KvCameraDescriptor found[64];
        uint32_t count = 64;
        ASSERT_EQ(KV_SUCCESS, KvEnumCameras(m_directory.c_str(), found, &count));
        m_cameras.assign(found, found + count);
        if (m_cameras.empty())
            GTEST_SKIP() << "no camera answered in " << m_directory << " (kvtool doctor --dir explains why)";
    }

    std::string m_directory;
    std::vector<KvCameraDescriptor> m_cameras;
    ConfigurationFolder m_configuration;
};

TEST_F(RealGrabber, EveryCameraOpensAndDescribesItself)
{
    for (const KvCameraDescriptor& d : m_cameras) {
        SCOPED_TRACE("camera key " + std::to_string(d.cameraKey));
        EXPECT_EQ(uint32_t(KV_CAMERA_DESCRIPTOR_SIZE), d.structSize);
        EXPECT_TRUE(d.sensorClass == 1 || d.sensorClass == 2) << d.sensorClass;
        KvCameraHandle camera = nullptr;
        ASSERT_EQ(KV_SUCCESS, KvOpenCamera(d.cameraKey, &camera));
        const struct {
            int32_t item;
            uint32_t expected;
        } items[] = {{KV_INFO_CAMERA_NUMBER, d.cameraNumber},
                     {KV_INFO_SENSOR_CLASS, d.sensorClass},
                     {KV_INFO_WIDTH, d.width},
                     {KV_INFO_HEIGHT, d.height}};
        for (const auto& item : items) {
            int32_t value = -1, value2 = -1;
            EXPECT_EQ(KV_SUCCESS, KvGetCameraInfo(camera, item.item, &value, &value2)) << "item " << item.item;
            EXPECT_EQ(item.expected, uint32_t(value)) << "item " << item.item;
        }
        int32_t status = -1;
        EXPECT_EQ(KV_SUCCESS, KvGetStatus(camera, &status));
        EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));
    }
}

TEST_F(RealGrabber, ParametersHoldTheirPresentValuesWithinConsistentRanges)
{
    // Exposure, Period and OverlapRow may stand outside their present range by design; the
    // others must lie inside. Each writable one is set to the value it holds, and reads it back.
    const uint32_t mayStandOutside[] = {KV_PARAM_EXPOSURE, KV_PARAM_PERIOD, KV_PARAM_OVERLAP_ROW};
    const uint32_t readOnly[] = {KV_PARAM_OVERLAP_ROW, KV_PARAM_MODE_INDEX, KV_PARAM_MODE_GROUP};
    for (const KvCameraDescriptor& d : m_cameras) {
        SCOPED_TRACE("camera key " + std::to_string(d.cameraKey));
        KvCameraHandle camera = nullptr;
        ASSERT_EQ(KV_SUCCESS, KvOpenCamera(d.cameraKey, &camera));
        for (uint32_t p = 0; p < KV_PARAM_COUNT; ++p) {
            if (p == KV_PARAM_ROW_MASK)
                continue; // a buffer of rows, not one value
            uint32_t value = 0, minimum = 0, maximum = 0;
            if (KvGetParameter(camera, p, &value, nullptr) != KV_SUCCESS)
                continue; // not available on this camera or its settings
            const KvStatus range = KvGetParameterAttribute(camera, p, &minimum, &maximum);
            if (range == KV_SUCCESS) {
                EXPECT_LE(minimum, maximum) << "parameter " << p;
                const bool inside = value >= minimum && value <= maximum;
                const bool excused =
                    std::find(std::begin(mayStandOutside), std::end(mayStandOutside), p) != std::end(mayStandOutside);
                EXPECT_TRUE(inside || excused)
                    << "parameter " << p << " = " << value << " outside " << minimum << ".." << maximum;
                if (!inside)
                    continue; // the driver refuses to send it again
            }
            if (std::find(std::begin(readOnly), std::end(readOnly), p) != std::end(readOnly))
                continue;
            EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, int32_t(p), value, 0)) << "parameter " << p;
            uint32_t back = ~value;
            EXPECT_EQ(KV_SUCCESS, KvGetParameter(camera, p, &back, nullptr));
            EXPECT_EQ(value, back) << "parameter " << p;
        }
        EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));
    }
}

TEST_F(RealGrabber, TwoEepromReadsAreIdenticalAndSigned)
{
    for (const KvCameraDescriptor& d : m_cameras) {
        SCOPED_TRACE("camera key " + std::to_string(d.cameraKey));
        KvCameraHandle camera = nullptr;
        ASSERT_EQ(KV_SUCCESS, KvOpenCamera(d.cameraKey, &camera));
        std::vector<uint8_t> first(504, 0x00), second(504, 0xFF);
        ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, first.data(), 0));
        ASSERT_EQ(KV_SUCCESS, KvReadWriteEEPROM(camera, 0, second.data(), 0));
        EXPECT_EQ(first, second);
        EXPECT_EQ("VINF", std::string(first.begin() + 2, first.begin() + 6));
        EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));
    }
}

TEST_F(RealGrabber, CloseWritesTheConfigurationFile)
{
    const KvCameraDescriptor& d = m_cameras.front();
    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(d.cameraKey, &camera));
    ASSERT_EQ(KV_SUCCESS, KvCloseCamera(camera));
    EXPECT_TRUE(OsFileExists(m_configuration.PathOf(d.cameraNumber).c_str())) << m_configuration.PathOf(d.cameraNumber);
}

} // namespace
