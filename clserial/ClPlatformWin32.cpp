// Serial DLLs under Win32: loaded by full path, never through the library search order.
#include "ClPlatform.h"

#include <windows.h>

void* ClLoadLibrary(const char* fullPath)
{
    // The DLL's own dependencies are looked for beside it first, as its maker installed them.
    return reinterpret_cast<void*>(LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* ClFindSymbol(void* library, const char* name)
{
    // A null module would search the program itself.
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void ClFreeLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}
