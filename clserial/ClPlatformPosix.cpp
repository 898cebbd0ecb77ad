// The native build of the portable core: shared objects through the dynamic loader, and no
// window message queue to run while a port waits.
#include "ClPlatform.h"

#include <dlfcn.h>

void* ClLoadLibrary(const char* fullPath)
{
    return dlopen(fullPath, RTLD_NOW | RTLD_LOCAL);
}

void* ClFindSymbol(void* library, const char* name)
{
    if (library == nullptr)
        return nullptr;
    return dlsym(library, name);
}

void ClFreeLibrary(void* library)
{
    dlclose(library);
}

ClPumpResult ClPumpThreadMessages()
{
    return ClPumpResult::Continue;
}
