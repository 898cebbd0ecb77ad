// The camera exports of the driver against the simulated camera: a serial directory of the
// test's own with copies of the simulated camera, a configuration folder of its own
// (KVCORE_CONFIG_DIR), and the camera's side seen through the inspection functions of the copy.
#pragma once

#include "ConfigurationFolder.h"
#include "Kvcore.h"
#include "OsPlatform.h"
#include "SimInspector.h"
#include "TestFiles.h"
#include "TestPlatform.h"
#include "TextFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace camera_exports {

inline uint32_t Registers(const SimInspector& sim, uint32_t port, uint32_t first, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | sim.Register(port, first + i);
    return value;
}

inline uint32_t WriteCount(const SimInspector& sim, uint32_t port)
{
    return static_cast<uint32_t>(sim.RegisterWrites(port).size());
}

// The register writes of a port from number first on, as "reg=value" words.
inline std::string WritesSince(const SimInspector& sim, uint32_t port, uint32_t first)
{
    const std::vector<SimRegisterWrite> writes = sim.RegisterWrites(port);
    std::string text;
    for (size_t i = first; i < writes.size(); ++i)
        text += std::to_string(writes[i].reg) + "=" + std::to_string(writes[i].value) + " ";
    return text;
}

// Five cameras behind the copy named "clserbit" (a known grabber: keys 1280 + port, tag 5) and one
// behind a library the driver does not know (key = port, tag 0).
const char kBitIni[] = "[device]\n"
                       "ports = 6\n"
                       "[port0]\n"
                       "camera = class2\n"
                       "camera_number = 910001\n"
                       "firmware_version = 12\n"
                       "model_code = 7\n"
                       "config_code = 4660\n"
                       "port_id = first port\n"
                       "[port1]\n"
                       "camera = none\n"
                       "[port2]\n"
                       "camera = class2\n"
                       "camera_number = 910002\n"
                       "hardware_revision = 1\n"
                       "firmware_version = 0\n"
                       "[port3]\n"
                       "camera = class1\n"
                       "camera_number = 910003\n"
                       "hardware_revision = 1\n"
                       "firmware_version = 7\n"
                       "baud_rates = 7\n"
                       "[port4]\n"
                       "camera = class1\n"
                       "camera_number = 910004\n"
                       "firmware_version = 8\n"
                       "[port5]\n"
                       "camera = class2\n"
                       "camera_number = 910005\n"
                       "firmware_version = 19\n"
                       "baud_rates = 16\n";

const char kOtherIni[] = "[device]\n"
                         "ports = 1\n"
                         "[port0]\n"
                         "camera = class1\n"
                         "camera_number = 910006\n";

// Text as the driver stores it on every system: every "\n" of `lines` as CR LF.
inline std::string AsStoredText(const std::string& lines)
{
    std::string text;
    for (char c : lines)
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return text;
}

class CameraExports : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (KvCameraHandle camera : open_)
            KvCloseCamera(camera);
        KvUnloadDriver();
        if (bit_ != nullptr)
            OsFreeLibrary(bit_);
    }

    // The serial directory: the simulated camera as "clserbit" and as an unknown "clserzzz", an
    // excluded name (in another case: the exclusion ignores case), and a file that is no library.
    // With hold, the test keeps clserbit loaded, so the camera's state lives from discovery to
    // the end of the test.
    void Machine(bool hold = true)
    {
        ASSERT_TRUE(folder_.CopyLibrary(kSimulatedCamera, kBit));
        ASSERT_TRUE(folder_.WriteText(SimConfigurationFileName(kBit), kBitIni));
        ASSERT_TRUE(folder_.CopyLibrary(kSimulatedCamera, kOther));
        ASSERT_TRUE(folder_.WriteText(SimConfigurationFileName(kOther), kOtherIni));
        ASSERT_TRUE(folder_.CopyLibrary(kSimulatedCamera, LibraryFileName("clserZOR")));
        ASSERT_TRUE(folder_.WriteText(LibraryFileName("clserbad"), "this is not a library"));
        if (hold)
            HoldBitCopy();
    }

    // Keeps the "clserbit" copy loaded for the test and binds its inspection functions; its
    // configuration file must have been taken whole.
    void HoldBitCopy()
    {
        bit_ = OsLoadLibrary(folder_.PathOf(kBit).c_str());
        ASSERT_NE(nullptr, bit_);
        sim_.reset(new SimInspector(folder_.PathOf(kBit)));
        ASSERT_TRUE(sim_->Bound());
        char message[256] = "?";
        sim_->GetConfigurationMessage(message, sizeof message);
        ASSERT_STREQ("", message);
    }

    // The camera's configuration file in the test's configuration folder.
    std::string ConfigPath(uint32_t cameraNumber) const { return configurations_.PathOf(cameraNumber); }

    void WriteFile(const std::string& path, const std::string& text) { ASSERT_TRUE(WriteFileText(path, text)) << path; }

    uint32_t Discover(KvCameraDescriptor* cameras, uint32_t count)
    {
        EXPECT_EQ(KV_SUCCESS, KvEnumCameras(folder_.Path().c_str(), cameras, &count));
        return count;
    }

    KvCameraHandle Open(uint32_t key)
    {
        KvCameraDescriptor cameras[8];
        if (Discover(cameras, 8) == 0)
            ADD_FAILURE() << "no camera found";
        KvCameraHandle camera = nullptr;
        EXPECT_EQ(KV_SUCCESS, KvOpenCamera(key, &camera)) << "key " << key;
        if (camera != nullptr)
            open_.push_back(camera);
        return camera;
    }

    void Close(KvCameraHandle camera)
    {
        EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));
        for (auto it = open_.begin(); it != open_.end(); ++it)
            if (*it == camera) {
                open_.erase(it);
                break;
            }
    }

    static uint32_t Get(KvCameraHandle camera, uint32_t id)
    {
        uint32_t value = 0xDEADBEEF, extra = 0xDEADBEEF;
        EXPECT_EQ(KV_SUCCESS, KvGetParameter(camera, id, &value, &extra)) << "id " << id;
        EXPECT_EQ(0u, extra);
        return value;
    }

    const std::string kSimulatedCamera = LibraryFileName("clsersim");
    const std::string kBit = LibraryFileName("clserbit");
    const std::string kOther = LibraryFileName("clserzzz");
    TestFolder folder_;
    ConfigurationFolder configurations_;
    void* bit_ = nullptr;
    std::unique_ptr<SimInspector> sim_;
    std::vector<KvCameraHandle> open_;
};

} // namespace camera_exports
