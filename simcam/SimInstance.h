// The one simulated grabber of a loaded clsersim.dll (or of a renamed copy): created at the
// first call from the configuration file beside the DLL, or from the defaults.
#pragma once

#include "SimGrabber.h"

#include <memory>
#include <string>

// The grabber, created on first use. Null only when memory runs out.
SimGrabber* SimCurrentGrabber();

// Replaces the grabber (tests start from a configuration of their own).
void SimReplaceGrabber(std::unique_ptr<SimGrabber> grabber);

// Builds a grabber from the configuration file at `path` (none: the defaults). A file that
// cannot be read or parsed gives the defaults and a message for the trace.
std::unique_ptr<SimGrabber> SimLoadGrabber(const std::string& path);

// Platform: the configuration file of this module, named after it ("clserbit.dll" reads
// "clserbit.ini" in the same folder); empty when the module's path is unknown.
std::string SimConfigurationPath();
// Platform: keeps this module loaded until the process ends, so its cameras outlive the host's
// unloads as real cameras outlive a driver (the configuration's keep_loaded).
void SimKeepModuleLoaded();
