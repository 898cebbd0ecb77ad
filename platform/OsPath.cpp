// Path text shared by every platform: only the separator differs.
#include "OsPlatform.h"

#include <cstdio>
#include <cstring>

bool OsJoinPath(char* out, size_t size, const char* directory, const char* name)
{
    if (size == 0)
        return false;
    const int length = std::snprintf(out, size, "%s%c%s", directory, kOsPathSeparator, name);
    if (length < 0 || static_cast<size_t>(length) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void OsRemoveTrailingSeparator(char* directory)
{
    const size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] == kOsPathSeparator)
        directory[length - 1] = '\0';
}
