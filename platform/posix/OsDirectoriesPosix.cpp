// The directories of the serial libraries and of the configuration files under Linux: there is
// no registry, so the environment names them, with documented defaults.
#include "OsPlatform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kDefaultSerialDirectory = "/usr/local/lib/cameralink";

} // namespace

bool OsLocateSerialDirectory(char* directory, size_t size)
{
    if (OsEnvironmentValue("CLSERIALPATH", directory, size))
        return true;
    std::snprintf(directory, size, "%s", kDefaultSerialDirectory);
    return false;
}

bool OsConfigurationDirectory(char* buffer, size_t size)
{
    if (size == 0)
        return false;
    if (std::getenv("KVCORE_CONFIG_DIR") != nullptr && std::getenv("KVCORE_CONFIG_DIR")[0] != '\0') {
        if (OsEnvironmentValue("KVCORE_CONFIG_DIR", buffer, size))
            return true;
        buffer[0] = '\0';
        return false; // a folder that does not fit is refused, never cut to another one
    }
    // The XDG base directories: the user's configuration folder, ~/.config unless moved.
    char base[OS_PATH_SIZE];
    if (!OsEnvironmentValue("XDG_CONFIG_HOME", base, sizeof base)) {
        char home[OS_PATH_SIZE];
        if (!OsEnvironmentValue("HOME", home, sizeof home) || !OsJoinPath(base, sizeof base, home, ".config")) {
            buffer[0] = '\0';
            return false;
        }
    }
    if (!OsJoinPath(buffer, size, base, "kvcore") || !OsMakeFolder(base) || !OsMakeFolder(buffer)) {
        buffer[0] = '\0';
        return false;
    }
    return true;
}

const char* OsSerialDirectorySettingText()
{
    return "environment variable CLSERIALPATH";
}

const char* OsSerialDirectoryDefaultText()
{
    return kDefaultSerialDirectory;
}
