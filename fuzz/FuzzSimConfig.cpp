// The simulated camera's configuration file: any text gives either a configuration or the
// defaults with a message, never a crash, an overrun or a hang.
#include "SimConfig.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SimConfigResult result = SimParseConfig(std::string(reinterpret_cast<const char*>(data), size), "fuzz.ini");
    if (result.message.empty()) {
        if (result.config.ports.size() > SIM_MAX_PORTS)
            std::abort();
    } else if (result.config.ports.size() != 2) {
        std::abort(); // a rejected file falls back to the two default cameras
    }
    return 0;
}
