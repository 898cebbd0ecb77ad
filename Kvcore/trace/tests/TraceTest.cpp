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
    static const std::regex call(
        R"(serial \S+ port (\d+) (clSerialWrite|clSerialRead) .*?(sent|received) \[([0-9A-F ]+)\])");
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
                EXPECT_EQ(camera[i], traced[first + i].substr(0, camera[i].size()))
                    << "port " << port << ", exchange " << i;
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

// The lines of the export call numbered n: its own and the serial and decision lines inside it.
std::vector<std::string> CallLines(const std::vector<std::string>& lines, unsigned long n)
{
    const std::string mark = "Z #" + std::to_string(n) + " ";
    std::vector<std::string> inside;
    for (const std::string& line : lines) {
        if (line.find(mark) != std::string::npos)
            inside.push_back(line);
    }
    return inside;
}

// The number of the last traced call of `function`, 0 when there is none.
unsigned long LastCallOf(const std::vector<std::string>& lines, const std::string& function)
{
    static const std::regex numbered(R"(Z #(\d+) export (\w+)\()");
    unsigned long last = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, numbered) && m[2] == function)
            last = std::stoul(m[1]);
    }
    return last;
}

bool AnyContains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// A folder of serial libraries for one discovery: the simulated camera with the ini given, and
// beside it what the scan must pass over.
fs::path SerialFolder(const fs::path& root, const std::string& name, const std::string& ini)
{
    const fs::path folder = root / name;
    fs::create_directories(folder);
    fs::copy_file(BuildFolder() / "libclsersim.so", folder / "libclsersim.so", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "libclsersim.ini") << ini;
    return folder;
}

TEST_F(DriverTrace, SaysWhyEachPortAndLibraryWasPassedOver)
{
    const fs::path folder = SerialFolder(s_folder, "faulty",
                                         "[device]\nports = 4\n"
                                         "[port0]\ncamera = class2\nfaults = no_answer\n"
                                         "[port1]\ncamera = class2\nfaults = short_answer\n"
                                         "[port2]\ncamera = class2\nfaults = wrong_signature\n"
                                         "[port3]\ncamera = class1\n");
    std::ofstream(folder / "libclsercor.so") << "not a library";
    fs::copy_file(folder / "libclsersim.so", folder / "libclserzor.so");
    KvCameraDescriptor cameras[4];
    uint32_t count = 4;
    ASSERT_EQ(KV_SUCCESS, KvEnumCameras(folder.c_str(), cameras, &count));
    ASSERT_EQ(1u, count);

    const std::vector<std::string> driver = Lines(s_folder / "driver-trace.txt");
    const unsigned long call = LastCallOf(driver, "KvEnumCameras");
    ASSERT_NE(0u, call);
    const std::vector<std::string> lines = CallLines(driver, call);
    for (const char* expected :
         {"port 0 skipped: no reply (-10004 CL_ERR_TIMEOUT)", "port 1 skipped: short reply, 256 of 512 bytes",
          "port 2 skipped: wrong signature", "port 3: camera found, class 1", "library libclserzor.so excluded",
          "library libclsercor.so not loaded: ", "library libclsersim.so: 4 ports",
          "export KvEnumCameras(directory=", "count=1) -> 0 KV_SUCCESS"})
        EXPECT_TRUE(AnyContains(lines, expected)) << expected;
    // The serial calls of the discovery carry its number: the scan's bytes belong to this call.
    EXPECT_TRUE(AnyContains(lines, "serial libclsersim.so port 3 clSerialWrite"));
    // A rate is chosen on every port that opened, with the reason for it.
    static const std::regex chosen(R"(baud rate 0x[0-9A-F]+ chosen)");
    size_t rates = 0;
    for (const std::string& line : lines)
        rates += std::regex_search(line, chosen) ? 1 : 0;
    EXPECT_EQ(4u, rates);

    // A read that timed out shows only the bytes that came: none on the silent port, exactly
    // half of the block on the port that sends half.
    static const std::regex read(R"(serial \S+ port (\d) clSerialRead 512 asked.*-> -10004 CL_ERR_TIMEOUT)");
    std::map<int, std::string> timedOut;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_search(line, m, read))
            timedOut[std::stoi(m[1])] = line;
    }
    ASSERT_EQ(1u, timedOut.count(0));
    ASSERT_EQ(1u, timedOut.count(1));
    EXPECT_EQ(std::string::npos, timedOut[0].find("received")) << timedOut[0];
    static const std::regex received(R"(received \[([0-9A-F ]+)\])");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(timedOut[1], m, received)) << timedOut[1];
    EXPECT_EQ(256u * 3 - 1, m[1].length()) << "256 bytes as hex pairs";
}

TEST_F(DriverTrace, BeginsOnceAndNamesEveryStatus)
{
    uint16_t major = 0, minor = 0;
    EXPECT_EQ(KV_SUCCESS, KvGetVersion(&major, &minor));
    EXPECT_EQ(KV_ERROR_INVALID_ARG, KvGetVersion(nullptr, &minor));
    int32_t value = 0;
    EXPECT_EQ(KV_ERROR_INVALID_ID, KvGetSystemParameter(12345, &value));
    const std::vector<std::string> driver = Lines(s_folder / "driver-trace.txt");
    size_t begins = 0;
    for (const std::string& line : driver)
        begins += line.find("trace begins: Kvcore ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1u, begins) << "one begin per run, however many calls";
    for (const char* expected : {"-> 2 KV_ERROR_INVALID_ARG", "-> 6 KV_ERROR_INVALID_ID", "-> 0 KV_SUCCESS"})
        EXPECT_TRUE(AnyContains(driver, expected)) << expected;
    // Numbers follow one another: the last three calls are three in a row.
    const unsigned long last = LastCallOf(driver, "KvGetSystemParameter");
    EXPECT_EQ(last - 1, LastCallOf(driver, "KvGetVersion"));
}

TEST_F(DriverTrace, KeepsWatchingOneLibraryBoundAgainAndAgain)
{
    // More binds of one library than the trace watches at a time: each is let go with its
    // library, so the last is watched as the first was.
    const fs::path folder = SerialFolder(s_folder, "portless", "[device]\nports = 0\n");
    for (int bind = 1; bind <= 33; ++bind) {
        KvCameraDescriptor cameras[1];
        uint32_t count = 1;
        ASSERT_EQ(KV_SUCCESS, KvEnumCameras(folder.c_str(), cameras, &count)) << "bind " << bind;
    }
    const std::vector<std::string> driver = Lines(s_folder / "driver-trace.txt");
    const std::vector<std::string> last = CallLines(driver, LastCallOf(driver, "KvEnumCameras"));
    EXPECT_TRUE(AnyContains(last, "serial libclsersim.so clGetNumSerialPorts 0 ports -> 0 CL_ERR_NO_ERR"))
        << "the 33rd bind's calls are traced";
}

} // namespace
