// The serial directory from the registry or the system directory, and the two trimming rules.
#include "SerialDirectory.h"

#include "ClText.h"

#include <windows.h>

bool LocateSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE])
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\cameralink", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[CL_DIRECTORY_SIZE] = {};
        // Goes in as the buffer's capacity and comes back as the number of bytes stored, counting
        // a terminator if the value has one.
        DWORD size = sizeof value;
        LONG status = RegQueryValueExA(key, "CLSERIALPATH", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        // Registry text need not carry its terminator: accept the value only when one fits.
        if (status == ERROR_SUCCESS && (size < sizeof value || value[sizeof value - 1] == '\0')) {
            // Below 256 bytes there is room to write the end by hand; at exactly 256 the test
            // above has already found a terminator in the last byte.
            if (size < sizeof value)
                value[size] = '\0';
            lstrcpynA(directory, value, CL_DIRECTORY_SIZE);
            return true;
        }
    }
    UINT length = GetSystemDirectoryA(directory, CL_DIRECTORY_SIZE);
    // The call returns 0 on failure and the size it needs when the buffer is too small; both
    // become an empty text.
    if (length == 0 || length >= CL_DIRECTORY_SIZE)
        directory[0] = '\0';
    return false;
}

bool DriverSerialDirectory(const char* given, char (&directory)[CL_DIRECTORY_SIZE])
{
    if (given != nullptr) {
        if (!ClCopyBounded(given, directory, sizeof directory))
            return false;
    } else {
        LocateSerialDirectory(directory);
    }
    RemoveTrailingBackslash(directory);
    return true;
}

bool ListerSerialDirectory(char (&directory)[CL_DIRECTORY_SIZE])
{
    bool fromRegistry = LocateSerialDirectory(directory);
    // A system directory keeps the form the API gave it; only a registry text is trimmed.
    if (fromRegistry)
        RemoveTrailingBackslash(directory);
    return fromRegistry;
}
