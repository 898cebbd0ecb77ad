// kvtool's words for Windows.
#include "KvToolPlatform.h"

// Both functions return static string literals that need no freeing.
const char* KvToolDriverLibraryName()
{
    return "Kvcore.dll";
}

const char* KvToolCalibrationSearchText()
{
    // The adjacent literals join into one string, and each doubled backslash prints once.
    return "the calibration directory is the registry value HKEY_LOCAL_MACHINE\\Software\\ZOR\\Halvex "
           "CalibrationFileDirectory, else %ZORCOMMON%\\CameraFiles, else the common documents folder's "
           "ZOR\\CameraFiles, else the system directory";
}
