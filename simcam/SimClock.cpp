#include "SimClock.h"

#include <chrono>
#include <thread>

namespace {

class SimSteady : public SimClock {
public:
    uint64_t NowMicroseconds() override
    {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    void SleepUntil(uint64_t microseconds) override
    {
        // Sleeps can end early (under Wine a sleep shorter than the system tick returns at once):
        // sleep again until the time has really passed, so a host never sees the line faster
        // than its rate.
        for (uint64_t now = NowMicroseconds(); now < microseconds; now = NowMicroseconds())
            std::this_thread::sleep_for(std::chrono::microseconds(microseconds - now));
    }
};

} // namespace

SimClock& SimSteadyClock()
{
    static SimSteady clock;
    return clock;
}
