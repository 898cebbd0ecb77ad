#include "KvModuleVersion.h"

#include <windows.h>

#include <cstdlib>
#include <memory>

bool KvReadOwnFileVersion(uint16_t* major, uint16_t* minor)
{
    // The version is read from this module's own file, found by its address: a bare "Kvcore.dll"
    // would go through the library search order and could name another copy.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&KvReadOwnFileVersion), &self))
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
