// kvtool's words for Windows.
#include "KvToolPlatform.h"

#include <windows.h>

#include <bcrypt.h>

const char* KvToolDriverLibraryName()
{
    return "Kvcore.dll";
}

const char* KvToolCalibrationSearchText()
{
    return "the calibration directory is the registry value HKEY_LOCAL_MACHINE\\Software\\ZOR\\Halvex "
           "CalibrationFileDirectory, else %ZORCOMMON%\\CameraFiles, else the common documents folder's "
           "ZOR\\CameraFiles, else the system directory";
}

bool KvToolRandomBytes(unsigned char* out, size_t size)
{
    // The system's preferred generator needs no algorithm handle of ours.
    return size <= 0xFFFFFFFFu &&
           BCRYPT_SUCCESS(BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
