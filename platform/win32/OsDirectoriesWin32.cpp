// The directories of the serial DLLs and of the configuration files under Windows.
#include "OsPlatform.h"
#include "OsWin32.h"

#include <windows.h>

#include <cstring>

bool OsSystemDirectory(char* buffer, size_t size)
{
    // GetSystemDirectoryA returns the length without the NUL when it fits, the needed size
    // with the NUL when it does not, and 0 on failure.
    const UINT length = GetSystemDirectoryA(buffer, static_cast<UINT>(size));
    if (length == 0 || length >= size) {
        if (size > 0)
            buffer[0] = '\0';
        return false;
    }
    return true;
}

bool OsLocateSerialDirectory(char* directory, size_t size)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\cameralink", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[256] = {};
        DWORD valueSize = sizeof value;
        LONG status =
            RegQueryValueExA(key, "CLSERIALPATH", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &valueSize);
        RegCloseKey(key);
        // Registry text need not carry its terminator: accept the value only when one fits.
        if (status == ERROR_SUCCESS && (valueSize < sizeof value || value[sizeof value - 1] == '\0')) {
            if (valueSize < sizeof value)
                value[valueSize] = '\0';
            if (std::strlen(value) < size) {
                std::memcpy(directory, value, std::strlen(value) + 1);
                return true;
            }
        }
    }
    OsSystemDirectory(directory, size);
    return false;
}

bool OsConfigurationDirectory(char* buffer, size_t size)
{
    // The process environment: unset by default, so the system directory is the place, as ever.
    const DWORD length = GetEnvironmentVariableA("KVCORE_CONFIG_DIR", buffer, static_cast<DWORD>(size));
    if (length > 0 && length < size)
        return true;
    if (length >= size) {
        buffer[0] = '\0';
        return false; // a folder that does not fit is refused, never cut to another one
    }
    return OsSystemDirectory(buffer, size);
}

const char* OsSerialDirectorySettingText()
{
    return "registry HKEY_LOCAL_MACHINE\\Software\\cameralink, value CLSERIALPATH";
}

const char* OsSerialDirectoryDefaultText()
{
    return "the Windows system directory";
}
