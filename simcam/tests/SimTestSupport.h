// Drives a simulated grabber through the driver's own port operations: a CCLPort bound to the
// simulated camera's serial API, as a host that loaded clsersim.dll would be.
#pragma once

#include "CCLPort.h"
#include "SimClock.h"
#include "SimInstance.h"

#include <string>

// A clock that does not wait: a sleep moves its time forward and is recorded, so a test checks
// the waits of the timed line by their computed length.
class SimTestClock : public SimClock {
public:
    uint64_t NowMicroseconds() override { return now; }
    void SleepUntil(uint64_t microseconds) override
    {
        ++sleeps;
        if (microseconds > now)
            now = microseconds;
    }
    uint64_t now = 1000000; // not 0: a schedule starting at 0 would hide a missing start time
    int sleeps = 0;
};

// Installs a grabber built from `configText` (empty: the defaults) as the grabber of this module,
// timed by `clock` when the text switches wire timing on.
SimGrabber& UseGrabber(const std::string& configText = std::string(), SimClock& clock = SimSteadyClock());

// A port of the current grabber, opened with clSerialInit and closed again at the end.
class SimTestPort {
public:
    explicit SimTestPort(uint32_t index);
    ~SimTestPort();
    CCLPort port;
    hSerRef ref = nullptr;
    int32_t initStatus = 0;
};
