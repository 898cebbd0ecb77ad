/*
 * Builds one camera session per test against in-memory cameras, with a temporary folder standing
 * in for the system directory. SetUp creates the folder and points KVCORE_CONFIG_DIR at it before
 * a session opens; a test then makes a descriptor, fills the fake information block and calls
 * Open, or lets OpenReady do all three. TearDown deletes the session first and the files and
 * folder after it.
 */
#include "CameraRig.h"

#include "TextFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void CameraRig::SetUp()
{
    char pattern[] = "/tmp/kvsystemXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    directory_ = pattern;
    setenv("KVCORE_CONFIG_DIR", directory_.c_str(), 1);
}

void CameraRig::TearDown()
{
    delete camera_;
    camera_ = nullptr;
    unsetenv("KVCORE_CONFIG_DIR");
    // rmdir removes an empty folder only, so a test that stores settings under another camera
    // number has to add it here.
    for (uint32_t number : {4711u, 123456u, 0u})
        std::remove(ConfigPath(number).c_str());
    rmdir(directory_.c_str());
}

KvCameraDescriptor CameraRig::Descriptor(uint32_t sensorClass, uint32_t sensorVariant, uint32_t firmwareVersion,
                                         uint32_t cameraNumber)
{
    KvCameraDescriptor d;
    // Zeroing leaves cameraKey at 0, and its low byte selects port 0.
    std::memset(&d, 0, sizeof d);
    d.structSize = KV_CAMERA_DESCRIPTOR_SIZE;
    d.sensorClass = sensorClass;
    d.sensorVariant = sensorVariant;
    d.cameraNumber = cameraNumber;
    d.width = sensorClass == 1 ? 1280 : sensorVariant == 3 ? 2288 : 2320;
    d.height = sensorClass == 1 ? 1024 : 1728;
    d.firmwareVersion = firmwareVersion;
    d.class1Flag = sensorClass == 1 ? 1 : 0;
    return d;
}

void CameraRig::PrepareInfo(const KvCameraDescriptor& d, uint16_t hardwareRevision)
{
    fake_[0].SetInfo(d.cameraNumber, d.sensorClass == 1 ? 5 : 3, hardwareRevision);
    // The clock word counts in steps of 10 kHz: 2000 is 20 MHz.
    fake_[0].SetInfoWord(0xB8, 2000);
    fake_[0].SetInfoWord(0xBA, 10);
    fake_[0].SetInfoWord(0xBC, 100);
    fake_[0].SetInfoWord(0xC2, 8);
}

KvStatus CameraRig::Open(const KvCameraDescriptor& d)
{
    // A test may open several times; the previous session ends here.
    delete camera_;
    camera_ = new CCamera;
    CCLPort* port = new CCLPort;
    FakeBind(*port, fake_, 2);
    return camera_->OpenSession(d, port);
}

void CameraRig::OpenReady(uint32_t sensorClass, uint32_t sensorVariant, uint32_t firmwareVersion)
{
    const KvCameraDescriptor d = Descriptor(sensorClass, sensorVariant, firmwareVersion);
    PrepareInfo(d);
    ASSERT_EQ(KV_SUCCESS, Open(d));
    fake_[0].ClearLog();
}

std::string CameraRig::ConfigPath(uint32_t cameraNumber) const
{
    char name[32];
    std::snprintf(name, sizeof name, "/%010u.xml", cameraNumber);
    return directory_ + name;
}

void CameraRig::WriteConfig(uint32_t cameraNumber, const std::string& text) const
{
    // Binary mode keeps the line ends exactly as the test wrote them.
    std::FILE* f = std::fopen(ConfigPath(cameraNumber).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

std::string CameraRig::ReadConfig(uint32_t cameraNumber) const
{
    return ReadFileText(ConfigPath(cameraNumber));
}
