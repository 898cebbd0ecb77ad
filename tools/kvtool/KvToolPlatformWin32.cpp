// kvtool's words, Ctrl-C and reads and writes at an offset, for Windows.
#include "KvToolPlatform.h"

#include <io.h>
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

unsigned KvToolUsableProcessors()
{
    // The mask covers the process's processor group (64 processors at most).
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors != 0 ? unsigned(info.dwNumberOfProcessors) : 1;
}

namespace {

// The system's words for the last error, without the closing full stop.
std::string LastErrorText()
{
    DWORD error = GetLastError();
    char text[256] = {};
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof text,
                       nullptr) == 0)
        std::snprintf(text, sizeof text, "Windows error %lu", static_cast<unsigned long>(error));
    std::string reason = text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

OVERLAPPED At(uint64_t offset)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

HANDLE HandleOf(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// Repeats call(done, chunk, &moved), one ReadFile or WriteFile of at most chunk bytes after the
// first `done` (they take at most a DWORD's bytes at a time), until size bytes have moved; false
// with the system's reason, or `none` when a call moves nothing (a read at the end of the file
// fails with ERROR_HANDLE_EOF, or reads nothing).
template <class Call>
bool MoveAll(size_t size, const char* none, std::string* reason, Call call)
{
    size_t done = 0;
    while (done < size) {
        const size_t left = size - done;
        DWORD moved = 0;
        const bool ok = call(done, left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left), &moved);
        if (!ok || moved == 0) {
            *reason = ok || GetLastError() == ERROR_HANDLE_EOF ? none : LastErrorText();
            return false;
        }
        done += moved;
    }
    return true;
}

} // namespace

// On a handle opened for synchronous use, ReadFile and WriteFile with an OVERLAPPED work at its
// offset and return when done; the C library's own position is left alone.
bool KvToolWriteAt(std::FILE* file, uint64_t offset, const void* data, size_t size, std::string* reason)
{
    HANDLE handle = HandleOf(file);
    const char* bytes = static_cast<const char*>(data);
    return MoveAll(size, "nothing was written", reason, [&](size_t done, DWORD chunk, DWORD* moved) {
        OVERLAPPED at = At(offset + done);
        return WriteFile(handle, bytes + done, chunk, moved, &at) != FALSE;
    });
}

bool KvToolReadAt(std::FILE* file, uint64_t offset, void* data, size_t size, std::string* reason)
{
    HANDLE handle = HandleOf(file);
    char* bytes = static_cast<char*>(data);
    return MoveAll(size, "the file ends first", reason, [&](size_t done, DWORD chunk, DWORD* moved) {
        OVERLAPPED at = At(offset + done);
        return ReadFile(handle, bytes + done, chunk, moved, &at) != FALSE;
    });
}

std::string KvToolAbsolutePath(const std::string& path)
{
    // The ANSI call keeps the text in the code page it came in; the C++ path library would read
    // it as that code page but give UTF-8 back.
    DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return "";
    std::string absolute(size, '\0');
    DWORD length = GetFullPathNameA(path.c_str(), size, &absolute[0], nullptr);
    if (length == 0 || length >= size)
        return "";
    absolute.resize(length);
    return absolute;
}
