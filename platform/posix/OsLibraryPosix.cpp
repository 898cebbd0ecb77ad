// Libraries under Linux: shared objects by full path through the dynamic loader. A maker's
// serial library often needs helper libraries installed beside it; the loader would look for
// them only in the system's paths (Windows looks beside the DLL first), so those found beside it
// are loaded first by full path, and the loader then takes them by name.
#include "OsPlatform.h"

#include "OsElfNeeded.h"
#include "KvVersion.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A serial library is small; a file beyond this is not read for its dependencies.
constexpr long kMaxLibraryBytes = 64L * 1024 * 1024;

thread_local std::string t_lastLoadError;

std::vector<uint8_t> OsReadLibraryFile(const char* path)
{
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0 && size <= kMaxLibraryBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<size_t>(size));
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
                bytes.clear();
        }
    }
    std::fclose(file);
    return bytes;
}

// Loads the dependencies found in the library's own folder; the handles are given back once the
// library holds its own references to them.
std::vector<void*> OsLoadNeighbours(const char* fullPath)
{
    std::vector<void*> handles;
    const char* slash = std::strrchr(fullPath, '/');
    if (slash == nullptr)
        return handles;
    const std::string folder(fullPath, static_cast<size_t>(slash - fullPath));
    const std::vector<uint8_t> bytes = OsReadLibraryFile(fullPath);
    for (const std::string& name : OsElfNeededLibraries(bytes.data(), bytes.size())) {
        if (name.find('/') != std::string::npos)
            continue;
        const std::string neighbour = folder + "/" + name;
        if (!OsFileExists(neighbour.c_str()))
            continue;
        if (void* handle = dlopen(neighbour.c_str(), RTLD_NOW | RTLD_LOCAL))
            handles.push_back(handle);
    }
    return handles;
}

} // namespace

void* OsLoadLibrary(const char* fullPath)
{
    const std::vector<void*> neighbours = OsLoadNeighbours(fullPath);
    void* library = dlopen(fullPath, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        t_lastLoadError = why != nullptr ? why : "";
    }
    for (void* handle : neighbours)
        dlclose(handle);
    return library;
}

void* OsFindSymbol(void* library, const char* name)
{
    if (library == nullptr)
        return nullptr;
    return dlsym(library, name);
}

void OsFreeLibrary(void* library)
{
    dlclose(library);
}

bool OsLibraryFileName(void* library, char* name, size_t size)
{
    link_map* map = nullptr;
    if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return false;
    return OsFileNamePart(map->l_name, name, size);
}

void OsLastLoadError(char* text, size_t size)
{
    if (size == 0)
        return;
    std::snprintf(text, size, "%s", t_lastLoadError.c_str());
}

bool OsReadOwnVersion(uint16_t* major, uint16_t* minor)
{
    *major = KV_VERSION_MAJOR;
    *minor = KV_VERSION_MINOR;
    return true;
}
