#include "FaultRig.h"

#include <gtest/gtest.h>

#include <cstdio>

bool SerialFolder::AddSimulatedGrabber(const char* dllName, const std::string& ini)
{
    std::string iniName(dllName);
    iniName = iniName.substr(0, iniName.find_last_of('.')) + ".ini";
    return CopyDll("clsersim.dll", dllName) && WriteText(iniName.c_str(), ini.c_str());
}

bool SerialFolder::ReplaceWithText(const char* name, const char* text)
{
    return WriteText(name, text);
}

bool SerialFolder::Remove(const char* name)
{
    return DeleteFileA((Path() + "\\" + name).c_str()) != 0;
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

bool SimInspection::Bind(const char* dllName)
{
    HMODULE module = GetModuleHandleA(dllName);
    if (module == nullptr)
        return false;
    setFaults = reinterpret_cast<decltype(setFaults)>(reinterpret_cast<void*>(GetProcAddress(module, "SimSetFaults")));
    setBusyPolls =
        reinterpret_cast<decltype(setBusyPolls)>(reinterpret_cast<void*>(GetProcAddress(module, "SimSetBusyPolls")));
    getCounters =
        reinterpret_cast<decltype(getCounters)>(reinterpret_cast<void*>(GetProcAddress(module, "SimGetCounters")));
    return setFaults != nullptr && setBusyPolls != nullptr && getCounters != nullptr;
}

std::string ConfigurationPath(uint32_t cameraNumber)
{
    char directory[MAX_PATH];
    UINT n = GetSystemDirectoryA(directory, sizeof directory);
    EXPECT_TRUE(n > 0 && n < sizeof directory);
    char name[32];
    std::snprintf(name, sizeof name, "\\%010u.xml", cameraNumber);
    return std::string(directory) + name;
}

bool WriteWholeFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    std::fwrite(text.data(), 1, text.size(), file);
    return std::fclose(file) == 0;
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
