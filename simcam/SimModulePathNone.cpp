// The native build of the simulated camera has no module file: it runs on its defaults unless a
// test hands it a configuration.
#include "SimInstance.h"

std::string SimConfigurationPath()
{
    return "";
}

void SimKeepModuleLoaded()
{
    // Linked into the program: loaded as long as it runs.
}
