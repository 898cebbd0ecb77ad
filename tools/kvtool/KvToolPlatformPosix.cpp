// kvtool's words and Ctrl-C for Linux.
#include "KvToolPlatform.h"

#include <cstdio>
#include <signal.h>

const char* KvToolDriverLibraryName()
{
    return "libkvcore.so";
}

const char* KvToolCalibrationSearchText()
{
    return "the calibration directory is $ZORCOMMON/CameraFiles, else /usr/local/share/ZOR/CameraFiles";
}

bool KvToolRandomBytes(unsigned char* out, size_t size)
{
    std::FILE* source = std::fopen("/dev/urandom", "rb");
    if (source == nullptr)
        return false;
    bool filled = std::fread(out, 1, size, source) == size;
    std::fclose(source);
    return filled;
}

namespace {

std::atomic<bool>* g_interrupted = nullptr;

void OnInterrupt(int)
{
    // A lock-free atomic store is safe in a signal handler.
    g_interrupted->store(true);
}

} // namespace

void KvToolCatchInterrupt(std::atomic<bool>* flag)
{
    g_interrupted = flag;
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND; // the second Ctrl-C ends the program
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}
