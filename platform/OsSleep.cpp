// The pause, replaceable at run time: fuzzers must not wait, and tests record the waits.
#include "OsPlatform.h"

#include <chrono>
#include <thread>

namespace {

void OsRealSleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

OsSleepFunction g_sleep = OsRealSleep;

} // namespace

void OsSleepMilliseconds(uint32_t milliseconds)
{
    g_sleep(milliseconds);
}

OsSleepFunction OsReplaceSleep(OsSleepFunction sleep)
{
    const OsSleepFunction previous = g_sleep;
    g_sleep = sleep != nullptr ? sleep : OsRealSleep;
    return previous;
}
