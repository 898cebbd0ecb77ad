#include "SimInstance.h"

#include <cstdio>
#include <new>

namespace {

std::unique_ptr<SimGrabber> gGrabber;

// Relative trace and dump paths name files beside the configuration file.
std::string SimBesideConfig(const std::string& configPath, const std::string& path)
{
    bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() > 1 && path[1] == ':');
    if (path.empty() || absolute)
        return path;
    size_t slash = configPath.find_last_of("\\/");
    return slash == std::string::npos ? path : configPath.substr(0, slash + 1) + path;
}

} // namespace

std::unique_ptr<SimGrabber> SimLoadGrabber(const std::string& path)
{
    SimConfigResult parsed;
    parsed.config = SimDefaultConfig();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        std::string text;
        char chunk[4096];
        size_t got;
        // A configuration file is a few lines; a huge one is a mistake, not a configuration.
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() < 1000000)
            text.append(chunk, got);
        bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed)
            parsed.message = path + ": cannot be read; the default cameras are simulated";
        else if (text.size() >= 1000000)
            parsed.message = path + ": larger than 1 MB; the default cameras are simulated";
        else
            parsed = SimParseConfig(text, path);
        parsed.config.tracePath = SimBesideConfig(path, parsed.config.tracePath);
        parsed.config.stateDumpPath = SimBesideConfig(path, parsed.config.stateDumpPath);
    }
    return std::unique_ptr<SimGrabber>(new (std::nothrow) SimGrabber(parsed.config, parsed.message));
}

SimGrabber* SimCurrentGrabber()
{
    if (!gGrabber) {
        try {
            gGrabber = SimLoadGrabber(SimConfigurationPath());
            if (gGrabber && gGrabber->KeepLoaded())
                SimKeepModuleLoaded();
        } catch (...) {
            return nullptr; // out of memory: every call fails until memory is back
        }
    }
    return gGrabber.get();
}

void SimReplaceGrabber(std::unique_ptr<SimGrabber> grabber)
{
    gGrabber = std::move(grabber);
}
