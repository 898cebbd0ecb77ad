// What the kit's programs ask of Windows: their own folder, folders, the environment, terminals.
#include "OsPlatform.h"

#include <windows.h>

#include <io.h>

// Wraps Windows and C runtime calls that report failure as false; the program's folder is cut from
// the full path of the running executable.
bool OsProgramDirectory(char* buffer, size_t size)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut, and its folder part could then be wrong.
    if (length == 0 || length >= MAX_PATH) {
        if (size > 0)
            buffer[0] = '\0';
        return false;
    }
    return OsFolderPart(path, buffer, size);
}

bool OsMakeFolder(const char* path)
{
    return CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool OsSetEnvironment(const char* name, const char* value)
{
    return SetEnvironmentVariableA(name, value) != 0;
}

bool OsEnvironmentValue(const char* name, char* buffer, size_t size)
{
    const DWORD length = GetEnvironmentVariableA(name, buffer, static_cast<DWORD>(size));
    // A value that does not fit returns the size it needs, terminator included, so length is then
    // above size; zero means unset or empty.
    return length > 0 && length < size;
}

bool OsIsTerminal(std::FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}
