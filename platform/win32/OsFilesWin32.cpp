// Files under Windows: the directory search of the serial DLLs and the existence test.
#include "OsPlatform.h"

#include <windows.h>

#include <io.h>

// The pattern buffer of the scan: a directory whose pattern does not fit is not searched.
constexpr size_t kPatternSize = 256;

bool OsFileExists(const char* path)
{
    return _access(path, 0) == 0;
}

int OsListSerialLibraries(const char* directory, OsFileVisitor visit, void* context)
{
    char pattern[kPatternSize];
    if (!OsJoinPath(pattern, sizeof pattern, directory, "clser*.dll"))
        return 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int visited = 0;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        visit(entry.cFileName, context);
        ++visited;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return visited;
}

const char* OsSerialLibraryPatternText()
{
    return "clser*.dll";
}
