// The configuration file of a loaded copy of the simulated camera: beside the DLL, named after
// it, so copies renamed to other serial DLL names simulate other grabbers.
#include "SimInstance.h"

#include <windows.h>

#include <vector>

std::string SimConfigurationPath()
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&SimConfigurationPath), &self))
        return "";
    // Long install paths do not fit MAX_PATH; grow until the whole path fits.
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD length = GetModuleFileNameA(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "";
        if (length < path.size()) {
            std::string file(path.data(), length);
            size_t slash = file.find_last_of('\\');
            size_t dot = file.find_last_of('.');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                file.resize(dot);
            return file + ".ini";
        }
        if (path.size() >= 32768)
            return "";
        path.resize(path.size() * 2);
    }
}

void SimKeepModuleLoaded()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&SimKeepModuleLoaded), &self);
}
