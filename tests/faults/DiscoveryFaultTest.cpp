// Discovery over serial directories that hold faulty cameras, libraries that cannot serve and
// files that are no libraries at all: KvEnumCameras succeeds, lists exactly the cameras that
// answer, and skips everything else without a hang. In every tree.
#include "FaultRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

TEST(DiscoveryFaults, LineFaultsDecideWhetherACameraIsListed)
{
    struct Case {
        const char* faults;
        uint32_t listed;
    } cases[] = {
        {"none", 1},
        {"init_fails", 0},      // the port cannot be opened
        {"null_reference", 0},  // opened, but without a reference to talk through
        {"no_answer", 0},       // the camera stops answering
        {"write_timeout", 0},   // nothing can be sent
        {"read_timeout", 0},    // nothing can be read
        {"short_answer", 0},    // the information block arrives half
        {"garbage_answer", 0},  // noise instead of the block
        {"wrong_signature", 0}, // a block of another kind of device
        {"long_answer", 1},     // extra bytes after the block: the block itself is whole
        {"busy_forever", 1},    // busy matters only to commands, not to the probe
    };
    for (const Case& c : cases) {
        SerialFolder folder;
        ASSERT_TRUE(folder.AddSimulatedGrabber(kFaultGrabber,
                                               OneCameraIni("class2", 930001, std::string("faults = ") + c.faults)));
        std::vector<KvCameraDescriptor> cameras = Discover(folder.Path());
        EXPECT_EQ(c.listed, cameras.size()) << "faults = " << c.faults;
        if (cameras.size() == 1) {
            EXPECT_EQ(930001u, cameras[0].cameraNumber) << "faults = " << c.faults;
        }
    }
}

TEST(DiscoveryFaults, DllsThatCannotServeAreSkipped)
{
    ConfigurationFolder configurations;
    SerialFolder folder;
    ASSERT_TRUE(folder.WriteText(LibraryFileName("clserbad"), "not a library")); // fails to load
    ASSERT_TRUE(folder.WriteText(LibraryFileName("clserempty"), ""));            // fails to load
    ASSERT_TRUE(
        folder.CopyLibrary(LibraryFileName("cltest_noexports"), LibraryFileName("clsernox")));        // no entry points
    ASSERT_TRUE(folder.CopyLibrary(LibraryFileName("cltest_numports"), LibraryFileName("clsernum"))); // no clSerialInit
    ASSERT_TRUE(folder.MakeSubfolder(LibraryFileName("clserdir")));                                   // a folder
    ASSERT_TRUE(folder.AddSimulatedGrabber(LibraryFileName("clserini"),
                                           "[device]\nports = 3\n[port0]\nfaults = init_fails\n"
                                           "[port1]\nfaults = init_fails\n[port2]\ncamera = none\n"));
    ASSERT_TRUE(folder.AddSimulatedGrabber(LibraryFileName("clsergood"), OneCameraIni("class1", 930002)));
    std::vector<KvCameraDescriptor> cameras = Discover(folder.Path());
    ASSERT_EQ(1u, cameras.size());
    EXPECT_EQ(930002u, cameras[0].cameraNumber);
    EXPECT_EQ(0u, cameras[0].cameraKey) << "an unknown library's key is its port index";

    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(cameras[0].cameraKey, &camera));
    EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));
}

TEST(DiscoveryFaults, HundredsOfFilesInTheSerialDirectory)
{
    SerialFolder folder;
    char name[64];
    for (int i = 0; i < 200; ++i) {
        std::snprintf(name, sizeof name, "clser%03d", i); // named like serial libraries, but text
        ASSERT_TRUE(folder.WriteText(LibraryFileName(name), "MZ, but no more"));
        std::snprintf(name, sizeof name, "notes%03d.txt", i);
        ASSERT_TRUE(folder.WriteText(name, "text"));
        std::snprintf(name, sizeof name, "other%03d", i); // not named "clser*": never loaded
        ASSERT_TRUE(folder.WriteText(LibraryFileName(name), "text"));
    }
    for (int i = 0; i < 20; ++i) { // simulated grabbers whose every port refuses to open
        std::snprintf(name, sizeof name, "clserini%02d", i);
        ASSERT_TRUE(folder.AddSimulatedGrabber(LibraryFileName(name),
                                               "[device]\nports = 2\n[port0]\nfaults = init_fails\n"
                                               "[port1]\nfaults = init_fails\n"));
    }
    ASSERT_TRUE(folder.AddSimulatedGrabber(LibraryFileName("clserzz"), OneCameraIni("class2", 930003)));

    auto start = std::chrono::steady_clock::now();
    std::vector<KvCameraDescriptor> cameras = Discover(folder.Path());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("discovery over 641 files and 21 grabbers: %.2f s\n", seconds);
    ASSERT_EQ(1u, cameras.size());
    EXPECT_EQ(930003u, cameras[0].cameraNumber);
}

TEST(DiscoveryFaults, DirectoriesThatCannotBeScanned)
{
    SerialFolder folder;
    const std::string good = LibraryFileName("clsergood");
    ASSERT_TRUE(folder.AddSimulatedGrabber(good, OneCameraIni("class2", 930004)));
    // A folder at the top of the file system ("C:\\", "/") named to 256 characters in all.
    const std::string top = folder.Path().substr(0, folder.Path().find(kOsPathSeparator) + 1);
    struct Case {
        const char* what;
        std::string directory;
    } cases[] = {
        {"a directory that does not exist", folder.PathOf("missing")},
        {"a directory of 256 characters", top + std::string(256 - top.size(), 'd')},
        {"a file instead of a directory", folder.PathOf(SimConfigurationFileName(good))},
    };
    for (const Case& c : cases) {
        // A good discovery first: the failed one must also forget its cameras.
        ASSERT_EQ(1u, Discover(folder.Path()).size());
        KvCameraDescriptor cameras[2];
        std::memset(cameras, 0xEE, sizeof cameras);
        uint32_t count = 2;
        EXPECT_EQ(KV_SUCCESS, KvEnumCameras(c.directory.c_str(), cameras, &count)) << c.what;
        EXPECT_EQ(0u, count) << c.what;
        EXPECT_EQ(0xEEEEEEEEu, cameras[0].structSize) << c.what << ": nothing written";
        KvCameraHandle camera = nullptr;
        EXPECT_EQ(KV_ERROR_NOT_FOUND, KvOpenCamera(0, &camera)) << c.what;
    }
}

} // namespace
