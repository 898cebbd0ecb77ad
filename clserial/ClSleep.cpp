// The pause of the serial layer, alone in its file: a build that must not wait (the fuzzers)
// defines ClSleepMilliseconds itself, and the linker then never takes this one from the library.
#include "ClPlatform.h"

#include <chrono>
#include <thread>

void ClSleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
