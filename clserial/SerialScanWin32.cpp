/*
 * Walks the files that match clser*.dll with the Win32 find functions and takes each through load,
 * bind, query, visit and release on the caller's one scanner. An entry is skipped with continue,
 * which in a do-while loop still evaluates FindNextFileA, so the walk goes on. The search handle
 * is closed once, after the last entry.
 */
#include "SerialScan.h"

#include "ClPlatform.h"
#include "KnownSerialDlls.h"
#include "SerialDirectory.h"

#include <windows.h>

#include <cstdio>

namespace {

// Formats into a 256-byte path buffer; a path that would be cut short names another file, so
// it is refused instead.
bool ClFormatPath(char (&out)[CL_DIRECTORY_SIZE], const char* directory, const char* name)
{
    // snprintf returns the length the whole path needs: 255 fits with its terminator, 256 is
    // refused.
    int length = std::snprintf(out, sizeof out, "%s\\%s", directory, name);
    return length > 0 && static_cast<size_t>(length) < sizeof out;
}

} // namespace

int ScanSerialDirectory(const char* directory, SerialScanUser user, CCLSerial& scanner,
                        SerialDllVisitor visit, void* context)
{
    scanner.ReleaseLibrary();
    char pattern[CL_DIRECTORY_SIZE];
    if (!ClFormatPath(pattern, directory, "clser*.dll"))
        return 0;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    // A missing directory and one without a match both end here with a count of 0.
    if (search == INVALID_HANDLE_VALUE)
        return 0;

    int visited = 0;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        if (user == SerialScanUser::Driver && IsExcludedSerialDll(entry.cFileName))
            continue;
        char fullPath[CL_DIRECTORY_SIZE];
        if (!ClFormatPath(fullPath, directory, entry.cFileName))
            continue;
        scanner.library = ClLoadLibrary(fullPath);
        if (scanner.library == nullptr)
            continue;
        scanner.BindFunctions();
        SerialDllInfo info;
        QuerySerialDll(scanner, entry.cFileName, user, &info);
        visit(scanner, entry.cFileName, info, context);
        ++visited;
        scanner.ReleaseLibrary();
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return visited;
}
