// kvtool doctor: what the driver sees of the machine's Camera Link serial DLLs, and why a DLL
// yields no camera. It walks the directory itself, not through the driver's scan, because the
// scan passes over what fails silently and support needs the reason.
#include "KvTool.h"
#include "KvToolDoctorPorts.h"

#include "CCLPort.h"
#include "KnownSerialDlls.h"
#include "SerialDirectory.h"
#include "SerialDllQuery.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The standard serial API, as a serial DLL exports it.
const char* const kStandardEntryPoints[] = {
    "clSerialInit",        "clSerialRead",          "clSerialWrite",           "clSerialClose",
    "clFlushPort",         "clGetNumBytesAvail",    "clGetSupportedBaudRates", "clSetBaudRate",
    "clGetErrorText",      "clGetManufacturerInfo", "clGetNumSerialPorts",     "clGetNumPorts",
    "clGetSerialPortIdentifier",
};

struct DllReport {
    std::string fileName;
    std::string bitness;   // from the PE header: "64-bit", "32-bit" or why it is unknown
    bool excluded = false; // the driver never loads it
    bool loads = false;
    std::string loadError;
    std::vector<std::string> exported, missing;
    SerialDllInfo info{};
    std::vector<DoctorPortReport> ports; // every port probed as discovery does (not for excluded DLLs)
    std::string configurationMessage;    // a simulated camera's word on its configuration file
};

// The machine type of a PE file: what decides whether a 64-bit process can load it.
std::string PeBitness(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return "unreadable";
    unsigned char dos[64] = {}, pe[6] = {};
    std::string result = "not a Windows DLL";
    if (std::fread(dos, 1, sizeof dos, file) == sizeof dos && dos[0] == 'M' && dos[1] == 'Z') {
        long offset = dos[60] | dos[61] << 8 | dos[62] << 16 | static_cast<long>(dos[63]) << 24;
        if (offset > 0 && std::fseek(file, offset, SEEK_SET) == 0 && std::fread(pe, 1, sizeof pe, file) == sizeof pe &&
            pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0) {
            unsigned machine = pe[4] | pe[5] << 8;
            result = machine == IMAGE_FILE_MACHINE_AMD64 ? "64-bit"
                     : machine == IMAGE_FILE_MACHINE_I386 ? "32-bit"
                                                          : "other machine type";
        }
    }
    std::fclose(file);
    return result;
}

std::string WindowsErrorText(DWORD error)
{
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
        text[--n] = '\0';
    std::string message(text);
    size_t insert = message.find("%1"); // the message names the file by an insert we do not fill
    if (insert != std::string::npos)
        message.replace(insert, 2, "this file");
    return "Windows error " + std::to_string(error) + (message.empty() ? "" : ": " + message);
}

// The simulated camera says why it ignored its configuration file; other DLLs have no such entry.
std::string SimulatedCameraMessage(HMODULE module)
{
    using GetMessage = int32_t (*)(char*, uint32_t);
    FARPROC entry = GetProcAddress(module, "SimGetConfigurationMessage");
    auto get = reinterpret_cast<GetMessage>(reinterpret_cast<void*>(entry));
    char text[1024] = {};
    if (get == nullptr || get(text, sizeof text) != 0)
        return "";
    return text;
}

DllReport Examine(const std::string& directory, const std::string& fileName)
{
    DllReport report;
    report.fileName = fileName;
    std::string path = directory + "\\" + fileName;
    report.bitness = PeBitness(path);
    report.excluded = IsExcludedSerialDll(fileName.c_str());

    // Loaded as the driver loads it: by full path, with the DLL's own folder for its imports.
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        DWORD error = GetLastError();
        report.loadError = WindowsErrorText(error);
        if (error == ERROR_BAD_EXE_FORMAT && report.bitness == "32-bit")
            report.loadError += " (a 32-bit DLL cannot load into a 64-bit program)";
        return report;
    }
    report.loads = true;
    for (const char* name : kStandardEntryPoints)
        (GetProcAddress(module, name) ? report.exported : report.missing).push_back(name);

    CCLPort dll;
    dll.library = module;
    dll.BindFunctions(); // owns the module now and frees it when it goes
    QuerySerialDll(dll, fileName.c_str(), SerialScanUser::Driver, &report.info);
    if (!report.excluded) {
        int32_t preferred = 0;
        KvGetSystemParameter(KV_SYSPARAM_BAUD_RATE, &preferred); // --baud of this run, else the driver's
        report.ports = KvToolProbePorts(dll, fileName.c_str(), report.info.portCount, preferred);
    }
    report.configurationMessage = SimulatedCameraMessage(module);
    return report;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

std::string JsonList(const std::vector<std::string>& items)
{
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? ", " : "") + KvToolJsonString(items[i]);
    return text + "]";
}

std::string PortsJson(const std::vector<DoctorPortReport>& ports)
{
    std::string text;
    for (const DoctorPortReport& port : ports)
        text += (text.empty() ? "" : ", ") + KvToolPortJson(port);
    return text;
}

} // namespace

int KvToolDoctor(const KvToolOptions& options)
{
    char located[CL_DIRECTORY_SIZE] = {};
    bool fromRegistry = LocateSerialDirectory(located);
    std::string source = fromRegistry ? "registry HKEY_LOCAL_MACHINE\\Software\\cameralink, value CLSERIALPATH"
                                      : "the Windows system directory (no CLSERIALPATH registry value)";
    char directory[CL_DIRECTORY_SIZE] = {};
    if (!options.directory.empty()) {
        if (!DriverSerialDirectory(options.directory.c_str(), directory))
            return KvToolError(kExitUsage, "the directory is longer than %u characters",
                               static_cast<unsigned>(CL_DIRECTORY_SIZE - 1));
        source = "the --dir option";
    } else {
        DriverSerialDirectory(nullptr, directory);
    }

    std::vector<DllReport> reports;
    WIN32_FIND_DATAA entry;
    std::string pattern = std::string(directory) + "\\clser*.dll";
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                reports.push_back(Examine(directory, entry.cFileName));
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }

    if (options.json) {
        std::printf("{\n  \"serialDirectory\": %s,\n  \"source\": %s,\n  \"dlls\": [",
                    KvToolJsonString(directory).c_str(), KvToolJsonString(source).c_str());
        for (size_t i = 0; i < reports.size(); ++i) {
            const DllReport& r = reports[i];
            std::printf("%s\n    {\"file\": %s, \"bitness\": %s, \"excluded\": %s, \"loads\": %s, \"error\": %s, "
                        "\"keyBase\": %d, \"exported\": %s, \"missing\": %s, \"manufacturer\": %s, \"version\": %u, "
                        "\"portCount\": %u, \"configurationMessage\": %s, \"ports\": [%s]}",
                        i ? "," : "", KvToolJsonString(r.fileName).c_str(), KvToolJsonString(r.bitness).c_str(),
                        r.excluded ? "true" : "false", r.loads ? "true" : "false",
                        KvToolJsonString(r.loadError).c_str(), GetKeyBase(r.fileName.c_str()),
                        JsonList(r.exported).c_str(), JsonList(r.missing).c_str(),
                        KvToolJsonString(r.info.manufacturer).c_str(), r.info.version, r.info.portCount,
                        KvToolJsonString(r.configurationMessage).c_str(), PortsJson(r.ports).c_str());
        }
        std::printf("%s]\n}\n", reports.empty() ? "" : "\n  ");
        return kExitOk;
    }

    std::printf("Serial directory: %s\n  from %s\n", directory, source.c_str());
    if (reports.empty())
        std::printf("No clser*.dll in it: no frame grabber's serial DLL is installed there.\n");
    for (const DllReport& r : reports) {
        std::printf("\n%s (%s)\n", r.fileName.c_str(), r.bitness.c_str());
        if (r.excluded)
            std::printf("  excluded: the driver never loads this DLL\n");
        if (!r.loads) {
            std::printf("  does not load: %s\n", r.loadError.c_str());
            continue;
        }
        std::printf("  loads; exports %s\n", Join(r.exported).c_str());
        if (!r.missing.empty())
            std::printf("  missing: %s\n", Join(r.missing).c_str());
        std::printf("  manufacturer \"%s\", Camera Link version %u, %u port(s), key base %d\n", r.info.manufacturer,
                    r.info.version, r.info.portCount, GetKeyBase(r.fileName.c_str()));
        bool canOpen = false;
        for (const std::string& name : r.exported)
            canOpen = canOpen || name == "clSerialInit";
        if (!canOpen)
            std::printf("  no clSerialInit: the driver cannot open its ports\n");
        if (!r.configurationMessage.empty())
            std::printf("  configuration: %s\n", r.configurationMessage.c_str());
        for (const DoctorPortReport& port : r.ports)
            std::printf("  %s\n", KvToolDescribePort(port).c_str());
    }
    return kExitOk;
}
