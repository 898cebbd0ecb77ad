// kvtool's words, Ctrl-C and reads and writes at an offset, for Linux.
#include "KvToolPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <signal.h>
#include <unistd.h>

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

bool KvToolWriteAt(std::FILE* file, uint64_t offset, const void* data, size_t size, std::string* reason)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = pwrite(fileno(file), bytes, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *reason = written < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        bytes += written;
        offset += static_cast<uint64_t>(written);
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool KvToolReadAt(std::FILE* file, uint64_t offset, void* data, size_t size, std::string* reason)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = pread(fileno(file), bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *reason = got < 0 ? std::strerror(errno) : "the file ends first";
            return false;
        }
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}
