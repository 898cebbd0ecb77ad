// What the kit's programs ask of Linux: their own folder, folders, the environment, terminals.
#include "OsPlatform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Wraps system and C library calls that report failure as false; the program's folder is cut from
// the path the kernel gives for the running executable.
bool OsProgramDirectory(char* buffer, size_t size)
{
    char path[4096];
    // readlink writes no terminator, so one byte is held back for the zero added below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        if (size > 0)
            buffer[0] = '\0';
        return false;
    }
    path[length] = '\0';
    return OsFolderPart(path, buffer, size);
}

bool OsMakeFolder(const char* path)
{
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

bool OsSetEnvironment(const char* name, const char* value)
{
    return setenv(name, value, 1) == 0;
}

bool OsEnvironmentValue(const char* name, char* buffer, size_t size)
{
    const char* value = std::getenv(name);
    // The terminator must fit too: with size 4, "abc" passes and "abcd" is refused.
    if (value == nullptr || value[0] == '\0' || std::strlen(value) >= size)
        return false;
    std::memcpy(buffer, value, std::strlen(value) + 1);
    return true;
}

bool OsIsTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}
