// The configuration file of a loaded copy of the simulated camera under Linux: beside the shared
// library, named after it ("libclserbit.so" reads "libclserbit.ini" in the same folder).
#include "SimInstance.h"

#include <dlfcn.h>

std::string SimConfigurationPath()
{
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&SimConfigurationPath), &self) == 0 || self.dli_fname == nullptr)
        return "";
    std::string file = self.dli_fname;
    const size_t slash = file.find_last_of('/');
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        file.resize(dot);
    return file + ".ini";
}

void SimKeepModuleLoaded()
{
    Dl_info self;
    if (dladdr(reinterpret_cast<void*>(&SimKeepModuleLoaded), &self) == 0 || self.dli_fname == nullptr)
        return;
    // Already loaded: this only marks the module as never to be unloaded.
    dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
