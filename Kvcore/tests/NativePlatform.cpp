/*
 * Sleeps the calling thread for real and hands out a system directory kept in file-level
 * variables, which stays in force until it is set again.
 */
#include "NativePlatform.h"

#include "KvPlatform.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {
std::string g_systemDirectory;
bool g_haveSystemDirectory = false;
} // namespace

void KvTestSetSystemDirectory(const char* directory)
{
    g_haveSystemDirectory = directory != nullptr;
    g_systemDirectory = directory != nullptr ? directory : "";
}

void KvSleepMilliseconds(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool KvGetSystemDirectory(char* buffer, uint32_t size)
{
    // The terminating null needs a byte too: a 10-character directory fits size 11 but not 10.
    if (!g_haveSystemDirectory || g_systemDirectory.size() >= size) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, g_systemDirectory.c_str(), g_systemDirectory.size() + 1);
    return true;
}
