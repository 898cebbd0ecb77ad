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

namespace {

bool OsCopyPart(const char* text, size_t length, char* out, size_t size)
{
    if (length >= size) {
        if (size > 0)
            out[0] = '\0';
        return false;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

} // namespace

bool OsFileNamePart(const char* path, char* out, size_t size)
{
    const char* slash = std::strrchr(path, kOsPathSeparator);
    const char* name = slash != nullptr ? slash + 1 : path;
    return OsCopyPart(name, std::strlen(name), out, size);
}

bool OsFolderPart(const char* path, char* out, size_t size)
{
    const char* slash = std::strrchr(path, kOsPathSeparator);
    if (slash == nullptr) {
        if (size > 0)
            out[0] = '\0';
        return false;
    }
    return OsCopyPart(path, static_cast<size_t>(slash - path), out, size);
}

void OsRemoveTrailingSeparator(char* directory)
{
    const size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] == kOsPathSeparator)
        directory[length - 1] = '\0';
}
