// The driver's trace through the exports of the library, against the simulated camera's own
// record of its serial line: every byte the driver sent and received appears in the trace, in
// the order the camera saw it, with the export calls around them.
#include "Kvcore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path BuildFolder()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What one side saw on each port, in order: one entry per write or read, as hex text.
struct PortTraffic {
    std::map<int, std::vector<std::string>> sent, received;
};

// "serial libclsersim.so port 0 clSerialWrite ... sent [01 BF] -> 0 (...)"
PortTraffic DriverTraffic(const std::vector<std::string>& lines)
{
    static const std::regex call(R"(serial \S+ port (\d+) (clSerialWrite|clSerialRead) .*?(sent|received) \[([0-9A-F ]+)\])");
    PortTraffic traffic;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, call))
            (m[3] == "sent" ? traffic.sent : traffic.received)[std::stoi(m[1])].push_back(m[4]);
    }
    return traffic;
}

// "port 0 >: 09 AF 0F 21" and "port 0 <: F8 01 ... (512 bytes)"
PortTraffic CameraTraffic(const std::vector<std::string>& lines)
{
    static const std::regex bytes(R"(^port (\d+) ([<>]): ([0-9A-F ]+?)( \.\.\. \(\d+ bytes\))?$)");
    PortTraffic traffic;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, bytes))
            (m[2] == ">" ? traffic.sent : traffic.received)[std::stoi(m[1])].push_back(m[3]);
    }
    return traffic;
}

class DriverTrace : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/kvtrace-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        s_folder = pattern;
        fs::create_directory(s_folder / "serial");
        fs::create_directory(s_folder / "config");
        fs::copy_file(BuildFolder() / "libclsersim.so", s_folder / "serial" / "libclsersim.so");
        std::ofstream(s_folder / "serial" / "libclsersim.ini")
            << "[device]\ntrace = camera-trace.txt\n[port0]\ncamera = class2\n[port1]\ncamera = class1\n";
        setenv("KVCORE_CONFIG_DIR", (s_folder / "config").c_str(), 1);
        // Read by the driver at its first call: nothing in this program calls it before.
        setenv("KVCORE_TRACE", (s_folder / "driver-trace.txt").c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        KvUnloadDriver();
        std::error_code ignored;
        fs::remove_all(s_folder, ignored);
        unsetenv("KVCORE_TRACE");
        unsetenv("KVCORE_CONFIG_DIR");
    }
    static fs::path s_folder;
};

fs::path DriverTrace::s_folder;

TEST_F(DriverTrace, ShowsEveryByteTheCameraSawAndEveryExportCall)
{
    KvCameraDescriptor cameras[4];
    uint32_t count = 4;
    ASSERT_EQ(KV_SUCCESS, KvEnumCameras((s_folder / "serial").c_str(), cameras, &count));
    ASSERT_EQ(2u, count);
    KvCameraHandle camera = nullptr;
    ASSERT_EQ(KV_SUCCESS, KvOpenCamera(cameras[1].cameraKey, &camera));
    EXPECT_EQ(KV_SUCCESS, KvSetParameter(camera, KV_PARAM_GAIN, 2, 0));
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvSendCommand(camera, 9));
    EXPECT_EQ(KV_SUCCESS, KvCloseCamera(camera));

    const std::vector<std::string> driver = Lines(s_folder / "driver-trace.txt");
    const PortTraffic seenByDriver = DriverTraffic(driver);
    const PortTraffic seenByCamera = CameraTraffic(Lines(s_folder / "serial" / "camera-trace.txt"));
    ASSERT_EQ(1u, seenByCamera.sent.count(1)) << "the opened camera's port carried traffic";
    for (auto side : {&PortTraffic::sent, &PortTraffic::received}) {
        for (const auto& [port, camera] : seenByCamera.*side) {
            // The camera's record may begin at a later load of its library than the driver's
            // trace: it must match the driver's last exchanges on the port, one for one.
            const std::vector<std::string>& traced = (seenByDriver.*side).at(port);
            ASSERT_LE(camera.size(), traced.size()) << "port " << port;
            const size_t first = traced.size() - camera.size();
            // The camera's record shows the first 32 bytes of a write and 16 of a read.
            for (size_t i = 0; i < camera.size(); ++i)
                EXPECT_EQ(camera[i], traced[first + i].substr(0, camera[i].size())) << "port " << port << ", exchange " << i;
        }
    }

    // Every export call with its arguments and result, and a timestamp on every line.
    const std::string text = [&] {
        std::ostringstream all;
        for (const std::string& line : driver)
            all << line << "\n";
        return all.str();
    }();
    for (const char* expected :
         {"export KvEnumCameras(directory=\"", "room=4, count=2) -> 0", "export KvOpenCamera(key=1, camera=0x",
          "export KvSetParameter(camera=0x", "parameter=2, value=2, valueHigh=0) -> 0",
          "export KvSendCommand(camera=0x", "command=9) -> 6", "port 1 clSetBaudRate rate 0x8 -> 0"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected;
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z .+)");
    for (const std::string& line : driver)
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
}

} // namespace
