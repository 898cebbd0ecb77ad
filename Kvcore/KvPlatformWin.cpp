#include "KvPlatform.h"

#include <windows.h>

void KvSleepMilliseconds(uint32_t milliseconds)
{
    Sleep(milliseconds);
}

bool KvGetSystemDirectory(char* buffer, uint32_t size)
{
    // GetSystemDirectoryA returns the length without the NUL when it fits, the needed size
    // with the NUL when it does not, and 0 on failure.
    const UINT length = GetSystemDirectoryA(buffer, size);
    if (length == 0 || length >= size) {
        if (size > 0)
            buffer[0] = '\0';
        return false;
    }
    return true;
}
