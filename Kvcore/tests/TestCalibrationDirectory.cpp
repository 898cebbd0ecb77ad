/*
 * Answers directory requests with a path the test chose and counts the successful ones; the count
 * is never reset, so compare it before and after.
 */
#include "TestCalibrationDirectory.h"

#include "KvCalibrationDirectory.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace {
std::string g_directory;
bool g_resolvable = false;
unsigned g_lookups = 0;
} // namespace

void KvTestSetCalibrationDirectory(const char* directory)
{
    g_resolvable = directory != nullptr;
    g_directory = directory != nullptr ? directory : "";
}

unsigned KvTestCalibrationDirectoryLookups()
{
    return g_lookups;
}

int GetCalibrationDirectory(int kind, char* buffer, int)
{
    // Refusals go uncounted; 259 characters is the longest path accepted, 260 bytes with its null.
    if (kind != CALDIR_CALIBRATION || !g_resolvable || g_directory.size() >= 260)
        return -1;
    ++g_lookups;
    std::memcpy(buffer, g_directory.c_str(), g_directory.size() + 1);
    return 0;
}

bool KvCalibrationPathExists(const char* path)
{
    return access(path, F_OK) == 0;
}
