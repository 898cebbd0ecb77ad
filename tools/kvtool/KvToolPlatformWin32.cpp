// kvtool's words and Ctrl-C for Windows.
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

namespace {

std::atomic<bool>* g_interrupted = nullptr;
std::atomic<bool> g_seen{false};

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) || g_seen.exchange(true))
        return FALSE; // the system's handler ends the program
    g_interrupted->store(true);
    return TRUE;
}

} // namespace

void KvToolCatchInterrupt(std::atomic<bool>* flag)
{
    g_interrupted = flag;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}
