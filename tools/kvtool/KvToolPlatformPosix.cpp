// kvtool's words for Linux.
#include "KvToolPlatform.h"

// Both functions return string literals, so callers print them directly and free nothing.
const char* KvToolDriverLibraryName()
{
    return "libkvcore.so";
}

const char* KvToolCalibrationSearchText()
{
    return "the calibration directory is $ZORCOMMON/CameraFiles, else /usr/local/share/ZOR/CameraFiles";
}
