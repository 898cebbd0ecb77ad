// kvtool's words for Linux.
#include "KvToolPlatform.h"

#include <cstdio>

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
