#include "FaultRig.h"

#include <gtest/gtest.h>

#include <cstdio>

const std::string kFaultGrabber = LibraryFileName("clserflt");

bool SerialFolder::AddSimulatedGrabber(const std::string& libraryName, const std::string& ini)
{
    return CopyLibrary(LibraryFileName("clsersim"), libraryName) &&
           WriteText(SimConfigurationFileName(libraryName), ini);
}

std::string OneCameraIni(const char* cameraClass, uint32_t cameraNumber, const std::string& portKeys)
{
    return std::string("[device]\nports = 1\n[port0]\ncamera = ") + cameraClass +
           "\ncamera_number = " + std::to_string(cameraNumber) + "\n" + portKeys;
}

std::vector<KvCameraDescriptor> Discover(const std::string& directory)
{
    std::vector<KvCameraDescriptor> cameras(16);
    uint32_t count = static_cast<uint32_t>(cameras.size());
    EXPECT_EQ(KV_SUCCESS, KvEnumCameras(directory.c_str(), cameras.data(), &count)) << directory;
    cameras.resize(count);
    return cameras;
}

std::string DistinctConfiguration()
{
    // Odd spacing, a comment line and values the driver would keep: only an untouched file
    // reads back exactly like this.
    return "<Torvik-Configuration>\r\n"
           "<!-- kept by the fault tests -->\r\n"
           "    <Exposure>1234</Exposure>\r\n"
           "    <Gain>2</Gain>\r\n"
           "</Torvik-Configuration>\r\n";
}

Session::Session(const char* cameraClass, uint32_t number, const std::string& portKeys)
{
    // Unbound until the open holds the copy: a test that goes on after a failed open finds its
    // functions empty rather than a null inspector.
    sim_.reset(new SimInspector(folder_.PathOf(kFaultGrabber)));
    EXPECT_TRUE(folder_.AddSimulatedGrabber(kFaultGrabber, OneCameraIni(cameraClass, number, portKeys)));
    std::vector<KvCameraDescriptor> cameras = Discover(folder_.Path());
    if (cameras.size() != 1) {
        ADD_FAILURE() << "the simulated camera was not discovered";
        return;
    }
    EXPECT_EQ(KV_SUCCESS, KvOpenCamera(cameras[0].cameraKey, &camera_));
    sim_.reset(new SimInspector(folder_.PathOf(kFaultGrabber)));
    EXPECT_TRUE(sim_->Bound()) << "the inspection functions of " << folder_.PathOf(kFaultGrabber);
}

Session::~Session()
{
    if (camera_ != nullptr)
        KvCloseCamera(camera_);
}

KvStatus Session::Close()
{
    KvStatus status = KvCloseCamera(camera_);
    camera_ = nullptr;
    return status;
}

CalibrationLines::CalibrationLines(uint32_t cameraNumber)
{
    EXPECT_TRUE(folder_.MakeSubfolder("CameraFiles"));
    char name[64];
    std::snprintf(name, sizeof name, "vemto_tq_%08u.dat", cameraNumber);
    // Header, then one record of type 3: eight lines of 1280 bytes, all non-zero.
    std::string file("ZOR-CCF\0", 8);
    auto put32 = [&file](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<char>(v >> (8 * i)));
    };
    put32(0x00010002);
    put32(0);
    const uint32_t lineSize = 1280, lines = 8;
    put32(3);
    put32(lineSize * lines);
    put32(lines);
    put32(lineSize);
    put32(8);
    file.append(12, '\xA5');
    file.append(lineSize * lines, '\x11');
    EXPECT_TRUE(WriteFileText(folder_.PathOf("CameraFiles") + kOsPathSeparator + name, file));
}
