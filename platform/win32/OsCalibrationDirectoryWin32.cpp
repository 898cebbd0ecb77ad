// The calibration directory on Windows: the registry value that the kit's installer writes, else
// the "ZORCOMMON" folder of the environment, else the documents folder, else the system directory.
// Resolved anew for every path, so a changed setting takes effect at the next file access.
#include "OsPlatform.h"
#include "OsWin32.h"

#include "KitText.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr int kPathSize = MAX_PATH; // 260, terminating zero included

// Appends tail to text (a buffer of kPathSize bytes), with a backslash between them unless text
// already ends with one. False, with text unchanged, when the result would not fit.
bool AppendFolder(char* text, const char* tail)
{
    size_t length = std::strlen(text);
    bool needsSeparator = length == 0 || text[length - 1] != '\\';
    if (length + (needsSeparator ? 1 : 0) + std::strlen(tail) >= size_t(kPathSize))
        return false;
    if (needsSeparator)
        text[length++] = '\\';
    return KitCopyText(text + length, size_t(kPathSize) - length, tail); // fits: checked above
}

// The folder set by "Software\ZOR\Halvex" "CalibrationFileDirectory", when it exists.
bool ReadRegistryDirectory(char* area)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\ZOR\\Halvex", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // One byte of the zeroed area stays free, so the text is terminated whatever the value holds.
    DWORD size = kPathSize;
    LONG result =
        RegQueryValueExA(key, "CalibrationFileDirectory", nullptr, nullptr, reinterpret_cast<BYTE*>(area), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || area[0] == '\0' || !OsFileExists(area))
        return false;
    size_t length = std::strlen(area);
    if (area[length - 1] == '\\')
        area[length - 1] = '\0';
    return true;
}

// -1 when "ZORCOMMON" expands to more than fits; else 0 with the calibration folder in area.
int ResolveCalibrationDirectory(char* area)
{
    if (ReadRegistryDirectory(area))
        return 0;
    std::memset(area, 0, kPathSize + 1);
    // The process environment: a value the installer published reaches only later processes.
    DWORD needed = ExpandEnvironmentStringsA("%ZORCOMMON%", area, kPathSize);
    if (needed == 0 || needed > DWORD(kPathSize))
        return -1;
    if (area[0] != '%')
        return AppendFolder(area, "CameraFiles") ? 0 : -1;
    if (GetCalibrationDirectory(CALDIR_COMMON_DOCUMENTS, area, kPathSize + 1) != 0 ||
        !AppendFolder(area, "ZOR\\CameraFiles") || !OsFileExists(area))
        OsSystemDirectory(area, kPathSize);
    return 0;
}

// "Common Documents" of the machine's shell folders.
int GetCommonDocumentsDirectory(char* buffer, int size)
{
    HKEY key;
    if (size <= 0)
        return -1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    char area[256] = {};
    DWORD areaSize = sizeof area - 1; // keeps a terminating zero
    LONG result = RegQueryValueExA(key, "Common Documents", nullptr, nullptr, reinterpret_cast<BYTE*>(area), &areaSize);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return -1;
    size_t length = std::strlen(area);
    if (length >= size_t(size))
        return -1; // a cut folder name would name another folder
    std::memcpy(buffer, area, length + 1);
    return 0;
}

} // namespace

int GetCalibrationDirectory(int kind, char* buffer, int size)
{
    if (size <= 0)
        return -1;
    // Whatever the buffer, no folder longer than a Windows path: a cut one would name another.
    const size_t room = size_t(size) < size_t(kPathSize) ? size_t(size) : size_t(kPathSize);
    switch (kind) {
    case CALDIR_CALIBRATION: {
        char area[kPathSize + 1] = {};
        if (ResolveCalibrationDirectory(area) != 0 || !KitCopyText(buffer, room, area))
            return -1;
        return 0;
    }
    case CALDIR_SYSTEM: {
        char area[kPathSize + 1] = {};
        OsSystemDirectory(area, kPathSize);
        return KitCopyText(buffer, room, area) ? 0 : -1;
    }
    case CALDIR_COMMON_DOCUMENTS: return GetCommonDocumentsDirectory(buffer, size);
    default: return -1;
    }
}
