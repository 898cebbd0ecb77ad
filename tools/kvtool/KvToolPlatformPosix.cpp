// kvtool's words, Ctrl-C, reads and writes at an offset, and the files it creates, for Linux.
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

// Both functions return string literals, so callers print them directly and free nothing.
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

bool KvToolKindOf(const std::string& path, KvToolFileKind* kind, std::string* reason)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            *reason = std::strerror(errno);
            return false;
        }
        *kind = KvToolFileKind::Missing;
        return true;
    }
    *kind = S_ISREG(info.st_mode)   ? KvToolFileKind::Regular
            : S_ISDIR(info.st_mode) ? KvToolFileKind::Folder
            : S_ISLNK(info.st_mode) ? KvToolFileKind::Link
                                    : KvToolFileKind::Other;
    return true;
}

bool KvToolIdentityOf(const std::string& path, KvToolFileIdentity* identity)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    identity->volume = static_cast<uint64_t>(info.st_dev);
    identity->index = static_cast<uint64_t>(info.st_ino);
    return true;
}

std::FILE* KvToolCreateNew(const std::string& path, std::string* reason)
{
    // O_EXCL with O_CREAT fails on any existing name, a link included, which it does not follow.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        *reason = std::strerror(errno);
        close(fd);
        unlink(path.c_str());
    }
    return file;
}

namespace {

// Why kind may not be replaced by a rename, "" when it may.
const char* NotReplaceable(KvToolFileKind kind)
{
    switch (kind) {
    case KvToolFileKind::Folder: return "it is a folder";
    case KvToolFileKind::Link: return "it is a link";
    case KvToolFileKind::Other: return "it is not a regular file (a device, a FIFO or a socket)";
    default: return "";
    }
}

} // namespace

bool KvToolRenameSafely(const std::string& from, const std::string& to, bool replace, std::string* reason)
{
    const std::string what = "cannot rename " + from + " to " + to + ": ";
    if (replace) {
        // Only a regular file is replaced: the rename would take the place of a device node, a FIFO
        // or a link as readily.
        KvToolFileKind kind;
        std::string why;
        if (!KvToolKindOf(to, &kind, &why)) {
            *reason = what + why;
            return false;
        }
        if (*NotReplaceable(kind) != '\0') {
            *reason = what + to + " exists and " + NotReplaceable(kind) + "; only a regular file is replaced";
            return false;
        }
        if (rename(from.c_str(), to.c_str()) != 0) {
            *reason = what + std::strerror(errno);
            return false;
        }
        return true;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        *reason = what + (errno == EEXIST ? to + " exists (made while the output was written?)" : std::strerror(errno));
        return false;
    }
    // A file system without the no-replace rename: a hard link fails on an existing name as the
    // rename would; a folder (which takes no hard link) is renamed when its name is still free.
    struct stat info;
    if (lstat(from.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (lstat(to.c_str(), &info) == 0) {
            *reason = what + to + " exists (made while the output was written?)";
            return false;
        }
        if (rename(from.c_str(), to.c_str()) == 0)
            return true;
    } else if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    *reason = what + (errno == EEXIST ? to + " exists (made while the output was written?)" : std::strerror(errno));
    return false;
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
