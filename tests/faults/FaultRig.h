// What the fault tests share: a serial directory of the test's own with copies of the simulated
// camera (each configured by the .ini file beside it), discovery over it, the inspection exports
// of a loaded copy, and the per-camera configuration file in the system directory.
#ifndef KV_FAULT_RIG_H
#define KV_FAULT_RIG_H

#include "Kvcore.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "clsersim.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// A serial directory with simulated grabbers and whatever else a test puts into it.
class SerialFolder : public TestFolder {
public:
    // Copies clsersim.dll as `dllName` with `ini` as its configuration file.
    bool AddSimulatedGrabber(const char* dllName, const std::string& ini);
    // Replaces a file of the folder by text: a "DLL" that cannot be loaded.
    bool ReplaceWithText(const char* name, const char* text);
    bool Remove(const char* name);
};

// "[device] ports = 1" with one camera on port 0 and the given extra port keys ("faults = ...").
std::string OneCameraIni(const char* cameraClass, uint32_t cameraNumber, const std::string& portKeys = "");

// KvEnumCameras over the folder; fails the test when the export does not succeed.
std::vector<KvCameraDescriptor> Discover(const std::string& directory);

// The inspection exports of the loaded copy `dllName` (which Kvcore holds while a camera of it
// is open).
struct SimInspection {
    decltype(&SimSetFaults) setFaults = nullptr;
    decltype(&SimSetBusyPolls) setBusyPolls = nullptr;
    decltype(&SimGetCounters) getCounters = nullptr;
    bool Bind(const char* dllName);
};

// The camera's configuration file "<system directory>\%010u.xml".
std::string ConfigurationPath(uint32_t cameraNumber);
bool WriteWholeFile(const std::string& path, const std::string& text);

// A configuration file that no rewrite by the driver would reproduce byte for byte.
std::string DistinctConfiguration();

#endif
