// Time on the simulated serial line. The library runs on the steady clock and really sleeps, so a
// host sees the waits a grabber would make it see; a unit test hands the grabber a clock of its
// own that records the waits instead of making them.
#pragma once

#include <cstdint>

class SimClock {
public:
    virtual ~SimClock() = default;
    // Microseconds since an arbitrary start; never goes backwards.
    virtual uint64_t NowMicroseconds() = 0;
    // Returns at `microseconds` on this clock, at once when that time has passed.
    virtual void SleepUntil(uint64_t microseconds) = 0;
};

// The process's steady clock with real sleeps.
SimClock& SimSteadyClock();
