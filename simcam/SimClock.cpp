#include "SimClock.h"

#include <chrono>
#include <thread>

namespace {

class SimSteady : public SimClock {
public:
    uint64_t NowMicroseconds() override
    {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }

    void SleepUntil(uint64_t microseconds) override
    {
        uint64_t now = NowMicroseconds();
        if (microseconds > now)
            std::this_thread::sleep_for(std::chrono::microseconds(microseconds - now));
    }
};

} // namespace

SimClock& SimSteadyClock()
{
    static SimSteady clock;
    return clock;
}
