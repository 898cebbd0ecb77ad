// Drives a simulated grabber through the driver's own port operations: a CCLPort bound to the
// simulated camera's serial API, as a host that loaded clsersim.dll would be.
#pragma once

#include "CCLPort.h"
#include "SimInstance.h"

#include <string>

// Installs a grabber built from `configText` (empty: the defaults) as the grabber of this module.
SimGrabber& UseGrabber(const std::string& configText = std::string());

// A port of the current grabber, opened with clSerialInit and closed again at the end.
class SimTestPort {
public:
    explicit SimTestPort(uint32_t index);
    ~SimTestPort();
    CCLPort port;
    hSerRef ref = nullptr;
    int32_t initStatus = 0;
};

