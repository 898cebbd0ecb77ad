// Path text shared by every platform: only the separator differs.
#include "OsPlatform.h"

#include "KitText.h"

#include <cstring>

namespace {

// The path helpers promise an empty out when they refuse: a caller that ignores the result never
// goes on with a stale or half-built path.
bool OsRefuse(char* out, size_t size)
{
    if (out != nullptr && size > 0)
        out[0] = '\0';
    return false;
}

bool OsCopyPart(char* out, size_t size, const char* text, size_t length)
{
    return KitCopyText(out, size, text, length) || OsRefuse(out, size);
}

} // namespace

bool OsJoinPath(char* out, size_t size, const char* directory, const char* name)
{
    const char separator[2] = {kOsPathSeparator, '\0'};
    const char* const parts[3] = {directory, separator, name};
    size_t used = 0;
    for (const char* part : parts) {
        // Each copy leaves at least its zero in out, so used < size holds for the next part.
        if (!KitCopyText(out + used, size - used, part))
            return OsRefuse(out, size);
        used += std::strlen(out + used);
    }
    return true;
}

bool OsFileNamePart(const char* path, char* out, size_t size)
{
    const char* slash = std::strrchr(path, kOsPathSeparator);
    const char* name = slash != nullptr ? slash + 1 : path;
    return OsCopyPart(out, size, name, std::strlen(name));
}

bool OsFolderPart(const char* path, char* out, size_t size)
{
    const char* slash = std::strrchr(path, kOsPathSeparator);
    if (slash == nullptr)
        return OsRefuse(out, size);
    return OsCopyPart(out, size, path, static_cast<size_t>(slash - path));
}

void OsRemoveTrailingSeparator(char* directory)
{
    const size_t length = std::strlen(directory);
    if (length > 0 && directory[length - 1] == kOsPathSeparator)
        directory[length - 1] = '\0';
}
