// kvtool's words, Ctrl-C and reads and writes at an offset, for Linux.
#include "KvToolPlatform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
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

unsigned KvToolUsableProcessors()
{
    // A fixed set covers 1,024 processors; on a larger machine the call fails and the machine's
    // count stands in.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return unsigned(CPU_COUNT(&allowed));
    const unsigned machine = std::thread::hardware_concurrency();
    return machine != 0 ? machine : 1;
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

void KvToolCatchStop(std::atomic<bool>* flag)
{
    KvToolCatchInterrupt(flag);
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

namespace {

// Repeats call(done), one pread or pwrite of the bytes after the first `done`, until size bytes
// have moved; false with the system's reason, or `none` when a call moves nothing.
template <class Call>
bool MoveAll(size_t size, const char* none, std::string* reason, Call call)
{
    size_t done = 0;
    while (done < size) {
        ssize_t moved = call(done);
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved <= 0) {
            *reason = moved < 0 ? std::strerror(errno) : none;
            return false;
        }
        done += static_cast<size_t>(moved);
    }
    return true;
}

} // namespace

bool KvToolWriteAt(std::FILE* file, uint64_t offset, const void* data, size_t size, std::string* reason)
{
    const char* bytes = static_cast<const char*>(data);
    return MoveAll(size, "nothing was written", reason, [&](size_t done) {
        return pwrite(fileno(file), bytes + done, size - done, static_cast<off_t>(offset + done));
    });
}

bool KvToolReadAt(std::FILE* file, uint64_t offset, void* data, size_t size, std::string* reason)
{
    char* bytes = static_cast<char*>(data);
    return MoveAll(size, "the file ends first", reason, [&](size_t done) {
        return pread(fileno(file), bytes + done, size - done, static_cast<off_t>(offset + done));
    });
}

std::string KvToolAbsolutePath(const std::string& path)
{
    // Names are bytes here: the path library neither converts nor checks them.
    std::error_code code;
    std::filesystem::path absolute = std::filesystem::absolute(path, code);
    return code ? std::string() : absolute.lexically_normal().string();
}

std::string KvToolMakePrivateFolder(const std::string& prefix, std::string* reason)
{
    std::error_code error;
    std::string parent = std::filesystem::temp_directory_path(error).string();
    if (error) {
        *reason = "no temporary folder: " + error.message();
        return "";
    }
    std::string folder = parent + "/" + prefix + "XXXXXX";
    // mkdtemp makes the folder exclusively, mode 0700, under a name nobody could guess first.
    if (mkdtemp(&folder[0]) == nullptr) {
        *reason = std::strerror(errno);
        return "";
    }
    return folder;
}

bool KvToolReadRegularFile(const std::string& path, std::string* content, std::string* reason)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *reason = errno == ELOOP ? "it is a link" : std::strerror(errno);
        return false;
    }
    struct stat status = {};
    bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (!regular) {
        close(fd);
        *reason = "it is not a regular file";
        return false;
    }
    content->clear();
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *reason = std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        content->append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}
