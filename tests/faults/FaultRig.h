// What the fault tests share: a serial directory of the test's own with copies of the simulated
// camera (each configured by the .ini file beside it), discovery over it, an open session with
// the inspection functions of its copy, and calibration lines found through "ZORCOMMON".
#ifndef KV_FAULT_RIG_H
#define KV_FAULT_RIG_H

#include "ConfigurationFolder.h"
#include "Kvcore.h"
#include "OsPlatform.h"
#include "SimInspector.h"
#include "TestFiles.h"
#include "TestPlatform.h"
#include "TextFile.h"
#include "clsersim.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The copy of the simulated camera that most fault tests configure.
extern const std::string kFaultGrabber;

// A serial directory with simulated grabbers and whatever else a test puts into it.
class SerialFolder : public TestFolder {
public:
    // Copies the simulated camera as `libraryName` with `ini` as its configuration file.
    bool AddSimulatedGrabber(const std::string& libraryName, const std::string& ini);
    // Replaces a file of the folder by text: a "library" that cannot be loaded.
    bool ReplaceWithText(const std::string& name, const std::string& text) { return WriteText(name, text); }
};

// "[device] ports = 1" with one camera on port 0 and the given extra port keys ("faults = ...").
std::string OneCameraIni(const char* cameraClass, uint32_t cameraNumber, const std::string& portKeys = "");

// KvEnumCameras over the folder; fails the test when the export does not succeed.
std::vector<KvCameraDescriptor> Discover(const std::string& directory);

// A configuration file that no rewrite by the driver would reproduce byte for byte.
std::string DistinctConfiguration();

// An open session of the simulated camera (copy kFaultGrabber) in its own serial directory, with
// the inspection functions of that copy, which the driver holds while the camera is open.
class Session {
public:
    Session(const char* cameraClass, uint32_t number, const std::string& portKeys = "");
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    KvCameraHandle Handle() const { return camera_; }
    KvStatus Close();
    const SimInspector& Sim() const { return *sim_; }

private:
    SerialFolder folder_;
    KvCameraHandle camera_ = nullptr;
    std::unique_ptr<SimInspector> sim_;
};

// A calibration file with calibration lines for a class-1 camera, found through "ZORCOMMON"
// for the life of the object.
class CalibrationLines {
public:
    explicit CalibrationLines(uint32_t cameraNumber);

private:
    TestFolder folder_;
    ScopedEnvironment zorCommon_{"ZORCOMMON", folder_.Path().c_str()};
};

#endif
