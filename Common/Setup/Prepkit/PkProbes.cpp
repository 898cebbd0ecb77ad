// Probes for other software that the camera system works with: each reads the registry (and
// some environment variables) and nothing is changed on the machine.
#include "Prepkit.h"
#include "PkSystem.h"
#include "PkText.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

const char kMatlabKey[] = "SOFTWARE\\MathWorks\\MATLAB";
const char kLabVIEWKey[] = "Software\\National Instruments\\LabVIEW\\CurrentVersion";
const char kVarnelKey[] = "Software\\ZOR\\Halvex\\CurrentVersion";
const DWORD kValueLimit = 260;

bool ValidOutput(const char* output, int size)
{
    return output != nullptr && size > 0;
}

// Reads one value and copies it into the caller's output: 1 when both worked, else 0.
int CopyRegistryValue(HKEY root, const char* subkey, REGSAM access, const char* name, DWORD limit, char* output,
                      int size)
{
    PkRegText value;
    if (!ValidOutput(output, size) || !PkReadRegTextAt(root, subkey, access, name, limit, &value))
        return 0;
    return PkCopyToOutput(output, size, value.text) ? 1 : 0;
}

// LabVIEW's "Version" text as hundredths ("8.6" gives 860, "2009" gives 200900); 0 when it
// does not begin with a number or the number does not fit.
int LabVIEWVersionNumber(const char* text)
{
    float version = 0.0f;
    if (sscanf(text, "%f", &version) != 1)
        return 0;
    // The small addition keeps 8.6, stored as 8.5999..., from becoming 859.
    double hundredths = (static_cast<double>(version) + 0.001) * 100.0;
    if (!(hundredths > static_cast<double>(INT_MIN) - 1.0 && hundredths < static_cast<double>(INT_MAX) + 1.0))
        return 0;
    return static_cast<int>(hundredths);
}

} // namespace

int PK_CALL IsNIDAQInstalled(void)
{
    PkRegText version;
    return PkReadRegTextAt(HKEY_LOCAL_MACHINE, "Software\\National Instruments\\NI-DAQ\\CurrentVersion", KEY_READ,
                           "Version", 255, &version)
               ? 1
               : 0;
}

int PK_CALL IsNIIMAQInstalled(char* output, int size)
{
    return CopyRegistryValue(HKEY_LOCAL_MACHINE, "Software\\National Instruments\\NI-IMAQ for Windows 95/NT", KEY_READ,
                             "NIIMAQPATH", kValueLimit, output, size);
}

int PK_CALL IsMatlabInstalled(int* version, char* rootFolder, int size)
{
    if (version == nullptr || !ValidOutput(rootFolder, size))
        return 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMatlabKey, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS) {
        *version = 0;
        return 0;
    }
    // Each installed release has a subkey named by its version ("7.10"); the highest wins, and
    // of equal ones the first listed.
    char best[256] = "";
    int bestValue = 0;
    for (DWORD index = 0;; ++index) {
        char name[260];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        int value = PkParseMajorMinor(name);
        if (value > bestValue) {
            bestValue = value;
            size_t kept = PkBoundedLength(name, sizeof best - 1);
            memcpy(best, name, kept);
            best[kept] = '\0';
        }
    }
    RegCloseKey(key);
    if (bestValue <= 0) {
        *version = 0;
        return 0;
    }
    // The root folder is extra information: a release without one still counts as installed.
    char subkey[261];
    int length = snprintf(subkey, sizeof subkey, "%s\\%s", kMatlabKey, best);
    PkRegText root;
    if (length > 0 && length < static_cast<int>(sizeof subkey) &&
        PkReadRegTextAt(HKEY_LOCAL_MACHINE, subkey, KEY_READ, "MATLABROOT", kValueLimit, &root))
        PkCopyToOutput(rootFolder, size, root.text);
    *version = bestValue;
    return 1;
}

int PK_CALL IsLabVIEWInstalled(int use64BitView, int* version, char* folder, int size)
{
    if (version == nullptr || !ValidOutput(folder, size))
        return 0;
    // A 32-bit process sees the 32-bit LabVIEW; the caller asks for the 64-bit one by the flag.
    REGSAM access = (use64BitView != 0 && PkRunsUnderWow64()) ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kLabVIEWKey, 0, access, &key) != ERROR_SUCCESS)
        return 0;
    int result = 0;
    PkRegText value;
    if (PkReadRegText(key, "Path", kValueLimit, &value) && PkCopyToOutput(folder, size, value.text))
        result = 1;
    if (PkReadRegText(key, "Version", kValueLimit, &value))
        *version = LabVIEWVersionNumber(value.text);
    RegCloseKey(key);
    return result;
}

int PK_CALL IsCEAppMgrInstalled(char* output, int size)
{
    PkRegText command;
    if (!ValidOutput(output, size) ||
        !PkReadRegTextAt(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAPPMGR.EXE",
                         KEY_READ, nullptr, kValueLimit, &command))
        return 0;
    // The value is the program's full path; the installer wants its folder.
    PkCutAtLastBackslash(command.text);
    return PkCopyToOutput(output, size, command.text) ? 1 : 0;
}

int PK_CALL IsTecplotInstalled(char* output, int size)
{
    static const char* const kFileTypes[] = {
        "Tecplot.Binary\\shell\\open\\command",
        "Tecplot.Data\\shell\\open\\command",
        "Tecplot.Document\\shell\\open\\command",
    };
    static const char* const kHomeVariables[] = {
        "%Tec_Focus_2010%", "%Tec_Focus_2009%", "%Tec_Focus_2008%", "%TecFocusHome%",
        "%Tec100Home%",     "%Tec90Home%",      "%Tec80Home%",
    };
    if (!ValidOutput(output, size))
        return 0;
    PkRegText text;
    for (const char* fileType : kFileTypes) {
        if (PkReadRegTextAt(HKEY_CLASSES_ROOT, fileType, KEY_READ, nullptr, kValueLimit, &text)) {
            // An open command: the text up to the program's folder.
            PkCutAtLastBackslash(text.text);
            return PkCopyToOutput(output, size, text.text) ? 1 : 0;
        }
    }
    for (const char* variable : kHomeVariables) {
        if (PkExpandVariable(variable, &text)) {
            PkRemoveTrailingBackslash(text.text);
            char folder[sizeof text.text];
            int length = snprintf(folder, sizeof folder, "%s\\bin\\", text.text);
            if (length < 0 || length >= static_cast<int>(sizeof folder))
                return 0;
            return PkCopyToOutput(output, size, folder) ? 1 : 0;
        }
    }
    return 0;
}

int PK_CALL IsSaperaInstalled(char* output, int size)
{
    if (!ValidOutput(output, size))
        return 0;
    PkRegText folder;
    bool found = PkExpandVariable("%SAPERADIR%", &folder) ||
                 PkReadRegTextAt(HKEY_LOCAL_MACHINE, "Software\\Teledyne Dalsa\\Sapera LT", KEY_READ, "TargetDir",
                                 kValueLimit, &folder) ||
                 PkReadRegTextAt(HKEY_LOCAL_MACHINE, "Software\\Coreco\\Dalsa Coreco Sapera LT", KEY_READ, "TargetDir",
                                 kValueLimit, &folder);
    if (!found)
        return 0;
    if (folder.text[0] == '\0')
        return 1;
    PkRemoveTrailingBackslash(folder.text);
    return PkCopyToOutput(output, size, folder.text) ? 1 : 0;
}

int PK_CALL IsBitflowInstalled(char* output, int size)
{
    return CopyRegistryValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\BitFlow", KEY_READ,
                             "BFConfigDir", kValueLimit, output, size);
}

int PK_CALL IsVersionOK(const char* a, const char* b, int /*unused*/)
{
    int valueA = 0;
    int valueB = 0;
    if (!PkVersionValue(a, &valueA) || !PkVersionValue(b, &valueB))
        return 0;
    return valueA >= valueB ? 1 : 0;
}

int PK_CALL IsVarnelInstalled(char* appPath, char* versionOut, int size, int use64BitView)
{
    if (!ValidOutput(appPath, size) || !ValidOutput(versionOut, size))
        return 0;
    // The flag alone chooses the view: the installer knows which build it installs.
    REGSAM access = use64BitView != 0 ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVarnelKey, 0, access, &key) != ERROR_SUCCESS)
        return 0;
    int result = 0;
    PkRegText value;
    if (PkReadRegText(key, "AppPath", kValueLimit, &value) && PkCopyToOutput(appPath, size, value.text))
        result = 1;
    if (PkReadRegText(key, "Version", kValueLimit, &value))
        PkCopyToOutput(versionOut, size, value.text);
    RegCloseKey(key);
    return result;
}

int PK_CALL IsVarnelDatabasePathSet(char* output, int size)
{
    PkRegText path;
    if (!ValidOutput(output, size) ||
        !PkReadRegTextAt(HKEY_LOCAL_MACHINE, kVarnelKey, KEY_READ, "ImgPath", kValueLimit, &path) ||
        !PkPathExists(path.text))
        return 0;
    return PkCopyToOutput(output, size, path.text) ? 1 : 0;
}
