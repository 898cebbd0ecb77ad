// kvtool's words for Linux.
#include "KvToolPlatform.h"

// Names are bytes, UTF-8 by convention; the JSON printer replaces what is not.
std::string KvToolSystemTextToUtf8(const std::string& text)
{
    return text;
}

const char* KvToolDriverLibraryName()
{
    return "libkvcore.so";
}

const char* KvToolCalibrationSearchText()
{
    return "the calibration directory is $ZORCOMMON/CameraFiles, else /usr/local/share/ZOR/CameraFiles";
}
