// kvtool doctor: what the driver sees of the machine's Camera Link serial libraries, and why a
// library yields no camera. It walks the directory itself, not through the driver's scan,
// because the scan passes over what fails silently and support needs the reason.
#include "KvTool.h"
#include "KvToolDoctorPorts.h"

#include "CCLPort.h"
#include "KnownSerialDlls.h"
#include "OsLibraryFile.h"
#include "OsPlatform.h"
#include "SerialDirectory.h"
#include "SerialDllQuery.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The standard serial API, as a serial DLL exports it.
const char* const kStandardEntryPoints[] = {
    "clSerialInit",
    "clSerialRead",
    "clSerialWrite",
    "clSerialClose",
    "clFlushPort",
    "clGetNumBytesAvail",
    "clGetSupportedBaudRates",
    "clSetBaudRate",
    "clGetErrorText",
    "clGetManufacturerInfo",
    "clGetNumSerialPorts",
    "clGetNumPorts",
    "clGetSerialPortIdentifier",
};

struct DllReport {
    std::string fileName;
    OsLibraryKind kind = OsLibraryKind::Unknown; // from the file's header
    bool excluded = false;                       // the driver never loads it
    bool loads = false;
    std::string loadError;
    std::vector<std::string> exported, missing;
    SerialDllInfo info{};
    std::vector<DoctorPortReport> ports; // every port probed as discovery does (not for excluded DLLs)
    std::string configurationMessage;    // a simulated camera's word on its configuration file
};

// Why a library of this kind cannot load here, when its kind says so.
std::string KindExplanation(OsLibraryKind kind)
{
    if (kind == OsNativeLibraryKind())
        return "";
    if (kind == OsLibraryKind::Windows32 || kind == OsLibraryKind::Linux32)
        return " (a 32-bit library cannot load into a 64-bit program)";
    if (kind == OsLibraryKind::Unknown)
        return " (the file is not a library)";
    return std::string(" (a ") + OsLibraryKindText(kind) + " cannot load into this program)";
}

// The simulated camera says why it ignored its configuration file; other DLLs have no such entry.
std::string SimulatedCameraMessage(void* module)
{
    using GetMessage = int32_t (*)(char*, uint32_t);
    auto get = reinterpret_cast<GetMessage>(OsFindSymbol(module, "SimGetConfigurationMessage"));
    char text[1024] = {};
    if (get == nullptr || get(text, sizeof text) != 0)
        return "";
    return text;
}

DllReport Examine(const std::string& directory, const std::string& fileName)
{
    DllReport report;
    report.fileName = fileName;
    char path[CL_DIRECTORY_SIZE];
    report.excluded = IsExcludedSerialDll(fileName.c_str());
    if (!OsJoinPath(path, sizeof path, directory.c_str(), fileName.c_str())) {
        report.loadError = "its path is longer than the driver takes";
        return report;
    }
    report.kind = OsReadLibraryKind(path);

    // Loaded as the driver loads it: by full path, with the library's own folder for its imports.
    void* module = OsLoadLibrary(path);
    if (module == nullptr) {
        char why[512];
        OsLastLoadError(why, sizeof why);
        report.loadError = (why[0] != '\0' ? why : "the system gave no reason") + KindExplanation(report.kind);
        return report;
    }
    report.loads = true;
    for (const char* name : kStandardEntryPoints)
        (OsFindSymbol(module, name) ? report.exported : report.missing).push_back(name);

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

struct DoctorListing {
    std::string directory;
    std::vector<DllReport>* reports;
};

void ExamineListed(const char* fileName, void* context)
{
    DoctorListing& listing = *static_cast<DoctorListing*>(context);
    listing.reports->push_back(Examine(listing.directory, fileName));
}

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "none" : text;
}

KvJson ReportJson(const DllReport& r)
{
    KvJson ports = KvJson::array();
    for (const DoctorPortReport& port : r.ports)
        ports.push_back(KvToolPortJson(port));
    return {{"file", r.fileName},
            {"kind", OsLibraryKindText(r.kind)},
            {"excluded", r.excluded},
            {"loads", r.loads},
            {"error", r.loadError},
            {"keyBase", GetKeyBase(r.fileName.c_str())},
            {"exported", r.exported},
            {"missing", r.missing},
            {"manufacturer", std::string(r.info.manufacturer)},
            {"version", r.info.version},
            {"portCount", r.info.portCount},
            {"configurationMessage", r.configurationMessage},
            {"ports", ports}};
}

} // namespace

int KvToolDoctor(const KvToolOptions& options)
{
    char located[CL_DIRECTORY_SIZE] = {};
    bool fromSetting = LocateSerialDirectory(located);
    std::string source = fromSetting ? std::string(OsSerialDirectorySettingText())
                                     : std::string(OsSerialDirectoryDefaultText()) + " (" +
                                           OsSerialDirectorySettingText() + " is not set)";
    char directory[CL_DIRECTORY_SIZE] = {};
    if (!options.directory.empty()) {
        if (!DriverSerialDirectory(options.directory.c_str(), directory))
            return KvToolError(kExitUsage, "the directory is longer than %u characters",
                               static_cast<unsigned>(CL_DIRECTORY_SIZE - 1));
        source = "the --dir option";
    } else {
        DriverSerialDirectory(nullptr, directory);
    }

    std::string problem = KvToolSerialFolderProblem(directory);
    std::vector<DllReport> reports;
    DoctorListing listing = {directory, &reports};
    OsListSerialLibraries(directory, ExamineListed, &listing);

    if (options.json) {
        KvJson dlls = KvJson::array();
        for (const DllReport& r : reports)
            dlls.push_back(ReportJson(r));
        KvToolPrintJson(KvJson{
            {"serialDirectory", std::string(directory)}, {"source", source}, {"problem", problem}, {"dlls", dlls}});
        return kExitOk;
    }

    std::printf("Serial directory: %s\n  from %s\n", directory, source.c_str());
    if (!problem.empty())
        std::printf("The driver finds no serial library there: %s.\n", problem.c_str());
    else if (reports.empty())
        std::printf("No %s in it: no frame grabber's serial library is installed there.\n",
                    OsSerialLibraryPatternText());
    for (const DllReport& r : reports) {
        std::printf("\n%s (%s)\n", r.fileName.c_str(), OsLibraryKindText(r.kind));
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
