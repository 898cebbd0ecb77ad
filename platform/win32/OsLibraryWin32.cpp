// Libraries under Windows: serial DLLs loaded by full path, never through the library search
// order, and the version resource of the module that holds this code.
#include "OsPlatform.h"

#include <windows.h>

#include <cstdlib>
#include <memory>

void* OsLoadLibrary(const char* fullPath)
{
    // The DLL's own dependencies are looked for beside it first, as its maker installed them.
    return reinterpret_cast<void*>(LoadLibraryExA(fullPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* OsFindSymbol(void* library, const char* name)
{
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void OsFreeLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}

bool OsLibraryFileName(void* library, char* name, size_t size)
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(library), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    return OsFileNamePart(path, name, size);
}

void OsLastLoadError(char* text, size_t size)
{
    if (size == 0)
        return;
    text[0] = '\0';
    const DWORD error = GetLastError();
    if (error == 0)
        return;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  static_cast<DWORD>(size), nullptr);
    // The system's text ends with a line break; the callers print it on one line of their own.
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        text[--length] = '\0';
}

bool OsReadOwnVersion(uint16_t* major, uint16_t* minor)
{
    // The version is read from this module's own file, found by its address: a bare "Kvcore.dll"
    // would go through the library search order and could name another copy.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OsReadOwnVersion), &self))
        return false;
    // Long-path aware: the module may live in a folder deeper than MAX_PATH.
    const DWORD pathRoom = 32768;
    std::unique_ptr<wchar_t, decltype(&std::free)> path(static_cast<wchar_t*>(std::malloc(pathRoom * sizeof(wchar_t))),
                                                        &std::free);
    if (!path)
        return false;
    DWORD length = GetModuleFileNameW(self, path.get(), pathRoom);
    if (length == 0 || length >= pathRoom)
        return false;

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.get(), &ignored);
    if (size == 0)
        return false;
    std::unique_ptr<void, decltype(&std::free)> block(std::malloc(size), &std::free);
    if (!block || !GetFileVersionInfoW(path.get(), 0, size, block.get()))
        return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoLength = 0;
    if (!VerQueryValueW(block.get(), L"\\", reinterpret_cast<void**>(&info), &infoLength) || info == nullptr ||
        infoLength < sizeof(VS_FIXEDFILEINFO))
        return false;
    *major = HIWORD(info->dwFileVersionMS);
    *minor = LOWORD(info->dwFileVersionMS);
    return true;
}
