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

KvToolDoctorReport KvToolExamineSerialLibraries(const KvToolOptions& options)
{
    KvToolDoctorReport report;
    char located[CL_DIRECTORY_SIZE] = {};
    bool fromSetting = LocateSerialDirectory(located);
    std::string source = fromSetting ? std::string(OsSerialDirectorySettingText())
                                     : std::string(OsSerialDirectoryDefaultText()) + " (" +
                                           OsSerialDirectorySettingText() + " is not set)";
    char directory[CL_DIRECTORY_SIZE] = {};
    if (!options.directory.empty()) {
        if (!DriverSerialDirectory(options.directory.c_str(), directory)) {
            report.code = kExitUsage;
            report.error = "the directory is longer than " + std::to_string(CL_DIRECTORY_SIZE - 1) + " characters";
            return report;
        }
        source = "the --dir option";
    } else {
        DriverSerialDirectory(nullptr, directory);
    }

    std::string problem = KvToolSerialFolderProblem(directory);
    std::vector<DllReport> reports;
    DoctorListing listing = {directory, &reports};
    OsListSerialLibraries(directory, ExamineListed, &listing);

    KvJson dlls = KvJson::array();
    for (const DllReport& r : reports)
        dlls.push_back(ReportJson(r));
    report.document =
        KvJson{{"serialDirectory", std::string(directory)}, {"source", source}, {"problem", problem}, {"dlls", dlls}};

    std::string& text = report.text;
    text += "Serial directory: " + std::string(directory) + "\n  from " + source + "\n";
    if (!problem.empty())
        text += "The driver finds no serial library there: " + problem + ".\n";
    else if (reports.empty())
        text += std::string("No ") + OsSerialLibraryPatternText() +
                " in it: no frame grabber's serial library is installed there.\n";
    for (const DllReport& r : reports) {
        text += "\n" + r.fileName + " (" + OsLibraryKindText(r.kind) + ")\n";
        if (r.excluded)
            text += "  excluded: the driver never loads this DLL\n";
        if (!r.loads) {
            text += "  does not load: " + r.loadError + "\n";
            continue;
        }
        text += "  loads; exports " + Join(r.exported) + "\n";
        if (!r.missing.empty())
            text += "  missing: " + Join(r.missing) + "\n";
        text += "  manufacturer \"" + std::string(r.info.manufacturer) + "\", Camera Link version " +
                std::to_string(r.info.version) + ", " + std::to_string(r.info.portCount) + " port(s), key base " +
                std::to_string(GetKeyBase(r.fileName.c_str())) + "\n";
        bool canOpen = false;
        for (const std::string& name : r.exported)
            canOpen = canOpen || name == "clSerialInit";
        if (!canOpen)
            text += "  no clSerialInit: the driver cannot open its ports\n";
        if (!r.configurationMessage.empty())
            text += "  configuration: " + r.configurationMessage + "\n";
        for (const DoctorPortReport& port : r.ports)
            text += "  " + KvToolDescribePort(port) + "\n";
    }
    return report;
}

int KvToolDoctor(const KvToolOptions& options)
{
    KvToolDoctorReport report = KvToolExamineSerialLibraries(options);
    if (report.code != kExitOk)
        return KvToolError(report.code, "%s", report.error.c_str());
    if (options.json)
        KvToolPrintJson(report.document);
    else
        std::fputs(report.text.c_str(), stdout);
    return kExitOk;
}
