// A configuration folder of the test's own: KVCORE_CONFIG_DIR names it for the life of the
// object, so the driver keeps the cameras' configuration files there, and it goes with
// everything in it at the end. Tests then neither see nor leave files of other runs.
#pragma once

#include "TestFiles.h"

#include <cstdint>
#include <cstdio>
#include <string>

class ConfigurationFolder {
public:
    const std::string& Path() const { return folder_.Path(); }

    // The camera's configuration file: "%010u.xml" in the folder.
    std::string PathOf(uint32_t cameraNumber) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "%010u.xml", cameraNumber);
        return folder_.PathOf(name);
    }

    // Gives the driver's own choice back (the variable as it was before), for a test of it.
    void Release() { variable_.Set(nullptr); }

private:
    TestFolder folder_;
    ScopedEnvironment variable_{"KVCORE_CONFIG_DIR", folder_.Path().c_str()};
};
